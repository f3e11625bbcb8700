# Chooses the VapourSynth headers: an installed SDK of API version 3 when
# pkg-config finds one, the project's own declarations otherwise. Defines the
# interface target morvane::vsapi and MORVANE_PLUGIN_INSTALL_DIR.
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

# Where `cmake --install` puts the plug-in. Hosts from release 74 on autoload
# from the vapoursynth/plugins folder of their Python package; older hosts
# from <libdir>/vapoursynth of their pkg-config file.
if(NOT DEFINED MORVANE_PLUGIN_INSTALL_DIR)
  set(_morvane_default_dir "")
  find_package(Python3 QUIET COMPONENTS Interpreter)
  if(Python3_Interpreter_FOUND)
    execute_process(
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/python_plugin_dir.py
      OUTPUT_VARIABLE _morvane_py_dir OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE _morvane_py_rc ERROR_QUIET)
    if(_morvane_py_rc EQUAL 0 AND _morvane_py_dir)
      set(_morvane_default_dir "${_morvane_py_dir}")
    endif()
  endif()
  if(NOT _morvane_default_dir AND VAPOURSYNTH_FOUND)
    pkg_get_variable(_morvane_vs_libdir vapoursynth libdir)
    if(_morvane_vs_libdir)
      set(_morvane_default_dir "${_morvane_vs_libdir}/vapoursynth")
    endif()
  endif()
  if(NOT _morvane_default_dir)
    include(GNUInstallDirs)
    set(_morvane_default_dir "${CMAKE_INSTALL_FULL_LIBDIR}/vapoursynth")
  endif()
  set(MORVANE_PLUGIN_INSTALL_DIR "${_morvane_default_dir}" CACHE PATH "Folder the installed host loads plug-ins from")
endif()
message(STATUS "Plug-in install folder: ${MORVANE_PLUGIN_INSTALL_DIR}")
