# Chooses the VapourSynth headers of each API version the plug-ins speak: an
# installed SDK's when pkg-config finds one that has them, the project's own
# declarations (include/vsapi3, include/vsapi4) otherwise. Defines the
# interface targets morvane::vsapi3 and morvane::vsapi4 (morvane::vsapi is the
# API 3 one), MORVANE_SDK_API3_INCLUDE_DIRS and MORVANE_SDK_API4_INCLUDE_DIRS
# (the SDK's folders when its headers were chosen, empty otherwise), the option
# MORVANE_API4 and MORVANE_PLUGIN_DESTINATION.
include(CheckCXXSourceCompiles)

option(MORVANE_API4 "The plug-ins also export the API 4 entry point VapourSynthPluginInit2" ON)

if(NOT MORVANE_USE_SYSTEM_SDK MATCHES "^(AUTO|ON|OFF)$")
  message(FATAL_ERROR "MORVANE_USE_SYSTEM_SDK is '${MORVANE_USE_SYSTEM_SDK}'; it takes AUTO, ON or OFF")
endif()

# _morvane_sdk_has_api(RESULT MAJOR HEADER...): sets the cache entry RESULT to
# whether pkg-config's include folders hold every HEADER, of API version MAJOR.
# The answer is kept only while the folders stay the same, so that another
# PKG_CONFIG_PATH in the same build folder is looked at afresh.
function(_morvane_sdk_has_api result major)
  if(NOT "${VAPOURSYNTH_INCLUDE_DIRS}" STREQUAL "${${result}_ASKED_IN}")
    unset(${result} CACHE)
  endif()
  set(includes "")
  foreach(header IN LISTS ARGN)
    string(APPEND includes "#include <${header}>\n")
  endforeach()
  set(CMAKE_REQUIRED_INCLUDES ${VAPOURSYNTH_INCLUDE_DIRS})
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles("${includes}
    static_assert(VAPOURSYNTH_API_MAJOR == ${major}, \"API ${major} wanted\");
    int main() { return 0; }" ${result})
  set(${result}_ASKED_IN "${VAPOURSYNTH_INCLUDE_DIRS}" CACHE INTERNAL "Include folders ${result} was found for")
endfunction()

set(MORVANE_SDK_API3_INCLUDE_DIRS "")
set(MORVANE_SDK_API4_INCLUDE_DIRS "")
if(NOT MORVANE_USE_SYSTEM_SDK STREQUAL "OFF")
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(VAPOURSYNTH QUIET vapoursynth)
  endif()
  if(VAPOURSYNTH_FOUND)
    # Hosts from release 74 on install the API 4 headers alone; distribution
    # packages of older ones put the API 3 headers beside them, and the
    # oldest have API 3 only.
    _morvane_sdk_has_api(MORVANE_SDK_HAS_API4 4 VapourSynth4.h)
    _morvane_sdk_has_api(MORVANE_SDK_HAS_API3 3 VapourSynth.h VSHelper.h)
    if(MORVANE_SDK_HAS_API4)
      set(MORVANE_SDK_API4_INCLUDE_DIRS ${VAPOURSYNTH_INCLUDE_DIRS})
    endif()
    if(MORVANE_SDK_HAS_API3)
      set(MORVANE_SDK_API3_INCLUDE_DIRS ${VAPOURSYNTH_INCLUDE_DIRS})
    endif()
  endif()
  if(MORVANE_USE_SYSTEM_SDK STREQUAL "ON" AND NOT MORVANE_SDK_API4_INCLUDE_DIRS)
    if(VAPOURSYNTH_FOUND)
      set(_morvane_sdk_seen "the SDK pkg-config found in ${VAPOURSYNTH_INCLUDE_DIRS} has no VapourSynth4.h of API 4")
    else()
      set(_morvane_sdk_seen "pkg-config found no vapoursynth package")
    endif()
    message(FATAL_ERROR "MORVANE_USE_SYSTEM_SDK=ON but ${_morvane_sdk_seen}")
  endif()
endif()

if(MORVANE_SDK_API3_INCLUDE_DIRS OR MORVANE_SDK_API4_INCLUDE_DIRS)
  message(STATUS "VapourSynth SDK: ${VAPOURSYNTH_INCLUDE_DIRS} (version ${VAPOURSYNTH_VERSION})")
elseif(MORVANE_USE_SYSTEM_SDK STREQUAL "OFF")
  message(STATUS "VapourSynth SDK: not looked for (MORVANE_USE_SYSTEM_SDK=OFF)")
elseif(VAPOURSYNTH_FOUND)
  message(STATUS "VapourSynth SDK: ${VAPOURSYNTH_INCLUDE_DIRS} has no headers of API 3 or 4, not used")
else()
  message(STATUS "VapourSynth SDK: not found")
endif()

# morvane_vsapi4 and morvane_vsapi3, each on the SDK's headers or ours.
foreach(_morvane_api 4 3)
  set(_morvane_target morvane_vsapi${_morvane_api})
  add_library(${_morvane_target} INTERFACE)
  add_library(morvane::vsapi${_morvane_api} ALIAS ${_morvane_target})
  if(MORVANE_SDK_API${_morvane_api}_INCLUDE_DIRS)
    target_include_directories(${_morvane_target} INTERFACE ${MORVANE_SDK_API${_morvane_api}_INCLUDE_DIRS})
    message(STATUS "VapourSynth API ${_morvane_api} headers: ${MORVANE_SDK_API${_morvane_api}_INCLUDE_DIRS} "
                   "(SDK version ${VAPOURSYNTH_VERSION})")
  else()
    target_include_directories(${_morvane_target} INTERFACE ${PROJECT_SOURCE_DIR}/include/vsapi${_morvane_api})
    message(STATUS "VapourSynth API ${_morvane_api} headers: the project's declarations")
  endif()
endforeach()
# Until every target names the API it speaks.
add_library(morvane::vsapi ALIAS morvane_vsapi3)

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
# The destinations of 2 and 5 lie under the prefix, so `cmake --install
# --prefix DIR` moves them to DIR; a host's folder (3, 4) and a folder given
# as an absolute path stay where they are whatever the prefix (DESTDIR still
# stages them). Configure says which of the two it is.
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
  string(CONCAT _morvane_dir_prefix "`cmake --install --prefix` does not move it; "
                "-DMORVANE_PLUGIN_INSTALL_DIR=<folder> picks another")
else()
  set(_morvane_dir_shown "${CMAKE_INSTALL_PREFIX}/${MORVANE_PLUGIN_DESTINATION}")
  set(_morvane_dir_prefix "`cmake --install --prefix DIR` installs into DIR/${MORVANE_PLUGIN_DESTINATION}")
endif()
message(STATUS "Plug-in install folder: ${_morvane_dir_shown} (${_morvane_dir_reason})")
message(STATUS "  ${_morvane_dir_prefix}")
