# Chooses the VapourSynth headers: an installed SDK of API version 3 when
# pkg-config finds one, the project's own declarations otherwise. Defines the
# interface target morvane::vsapi and MORVANE_PLUGIN_DESTINATION.
include(CheckCXXSourceCompiles)

set(_morvane_sdk_found FALSE)
if(NOT MORVANE_USE_SYSTEM_SDK STREQUAL "OFF")
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(VAPOURSYNTH QUIET vapoursynth)
  endif()
  if(VAPOURSYNTH_FOUND)
    # Newer SDKs ship VapourSynth4.h beside an API 3 VapourSynth.h, or none at
    # all; only an API 3 header will do.
    set(CMAKE_REQUIRED_INCLUDES ${VAPOURSYNTH_INCLUDE_DIRS})
    check_cxx_source_compiles("
      #include <VapourSynth.h>
      #include <VSHelper.h>
      static_assert(VAPOURSYNTH_API_MAJOR == 3, \"API 3 wanted\");
      int main() { return 0; }" MORVANE_SDK_IS_API3)
    unset(CMAKE_REQUIRED_INCLUDES)
    if(MORVANE_SDK_IS_API3)
      set(_morvane_sdk_found TRUE)
    endif()
  endif()
  if(MORVANE_USE_SYSTEM_SDK STREQUAL "ON" AND NOT _morvane_sdk_found)
    message(FATAL_ERROR "MORVANE_USE_SYSTEM_SDK=ON but no VapourSynth SDK with API 3 headers was found by pkg-config")
  endif()
endif()

add_library(morvane_vsapi INTERFACE)
add_library(morvane::vsapi ALIAS morvane_vsapi)
if(_morvane_sdk_found)
  message(STATUS "VapourSynth SDK: ${VAPOURSYNTH_INCLUDE_DIRS} (version ${VAPOURSYNTH_VERSION})")
  target_include_directories(morvane_vsapi INTERFACE ${VAPOURSYNTH_INCLUDE_DIRS})
else()
  message(STATUS "VapourSynth SDK: not found, using the project's API 3 declarations")
  target_include_directories(morvane_vsapi INTERFACE ${PROJECT_SOURCE_DIR}/include/vsapi3)
endif()

# Where `cmake --install` puts the plug-in, decided afresh on every configure
# so that another Python, PYTHONPATH or prefix is taken into account; only a
# folder the user gives is kept in the cache.
#  1. MORVANE_PLUGIN_INSTALL_DIR, when given;
#  2. <prefix>/<libdir>/vapoursynth when CMAKE_INSTALL_PREFIX is given;
#  3. the vapoursynth/plugins folder of the Python package of a host of
#     release 74 or later, which autoloads from there;
#  4. <libdir>/vapoursynth of the pkg-config file of an older host;
#  5. <prefix>/<libdir>/vapoursynth, with a warning (without one when
#     cross-compiling, where 3 and 4 are not asked).
# Relative destinations follow `cmake --install --prefix` too.
include(GNUInstallDirs)
set(MORVANE_PLUGIN_INSTALL_DIR "" CACHE PATH "Folder to install the plug-in into (empty: detect the host's)")
set(_morvane_vs_dir_default "${CMAKE_INSTALL_LIBDIR}/vapoursynth")
# CMake says whether the prefix is its default only on the first configure;
# remember that default to tell a prefix the user gives later.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(MORVANE_DEFAULT_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}" CACHE INTERNAL "CMake's own install prefix")
endif()
if(MORVANE_PLUGIN_INSTALL_DIR)
  set(MORVANE_PLUGIN_DESTINATION "${MORVANE_PLUGIN_INSTALL_DIR}")
  set(_morvane_dir_reason "MORVANE_PLUGIN_INSTALL_DIR was given")
elseif(NOT CMAKE_INSTALL_PREFIX STREQUAL "${MORVANE_DEFAULT_INSTALL_PREFIX}")
  set(MORVANE_PLUGIN_DESTINATION "${_morvane_vs_dir_default}")
  set(_morvane_dir_reason "CMAKE_INSTALL_PREFIX was given")
elseif(CMAKE_CROSSCOMPILING)
  # This machine's Python and pkg-config know nothing of the target's host.
  set(MORVANE_PLUGIN_DESTINATION "${_morvane_vs_dir_default}")
  set(_morvane_dir_reason "cross-compiling: give -DMORVANE_PLUGIN_INSTALL_DIR for the target's plug-in folder")
else()
  set(MORVANE_PLUGIN_DESTINATION "")
  find_package(Python3 QUIET COMPONENTS Interpreter)
  set(_morvane_py_dir "")
  set(_morvane_py_rc 1)
  if(Python3_Interpreter_FOUND)
    execute_process(
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/python_plugin_dir.py
      OUTPUT_VARIABLE _morvane_py_dir OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE _morvane_py_rc ERROR_QUIET)
  endif()
  if(_morvane_py_rc EQUAL 0 AND _morvane_py_dir)
    set(MORVANE_PLUGIN_DESTINATION "${_morvane_py_dir}")
    set(_morvane_dir_reason "the autoload folder of the VapourSynth Python package of ${Python3_EXECUTABLE}")
  elseif(VAPOURSYNTH_FOUND)
    pkg_get_variable(_morvane_vs_libdir vapoursynth libdir)
    if(_morvane_vs_libdir)
      set(MORVANE_PLUGIN_DESTINATION "${_morvane_vs_libdir}/vapoursynth")
      set(_morvane_dir_reason "the plug-in folder of the host that pkg-config found")
    endif()
  endif()
  if(NOT MORVANE_PLUGIN_DESTINATION)
    set(MORVANE_PLUGIN_DESTINATION "${_morvane_vs_dir_default}")
    set(_morvane_dir_reason "no host was found")
    if(NOT Python3_Interpreter_FOUND)
      set(_morvane_no_python "no Python 3 was found")
    elseif(_morvane_py_rc EQUAL 2)
      set(_morvane_no_python "${Python3_EXECUTABLE} has a VapourSynth older than release 74")
    else()
      set(_morvane_no_python "${Python3_EXECUTABLE} cannot import vapoursynth")
    endif()
    message(WARNING "No VapourSynth host found (${_morvane_no_python}): the plug-in will be installed into "
                    "<prefix>/${_morvane_vs_dir_default}, where hosts of release 74 and later do not look. "
                    "Give -DPython3_EXECUTABLE=<the host's python> or -DMORVANE_PLUGIN_INSTALL_DIR=<folder>.")
  endif()
endif()
if(IS_ABSOLUTE "${MORVANE_PLUGIN_DESTINATION}")
  set(_morvane_dir_shown "${MORVANE_PLUGIN_DESTINATION}")
else()
  set(_morvane_dir_shown "${CMAKE_INSTALL_PREFIX}/${MORVANE_PLUGIN_DESTINATION}")
endif()
message(STATUS "Plug-in install folder: ${_morvane_dir_shown} (${_morvane_dir_reason})")
