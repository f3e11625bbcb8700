# The tests, the command-line tools and the benchmarks need more than a
# compiler; the plug-ins need nothing. Each of the three is built when its
# dependencies are found (AUTO, the default), must be built (ON: a missing
# dependency stops configure) or is left out (OFF). Configure says in one line
# each whether it is built, and what it lacks when it is not; afterwards
# MORVANE_BUILD_TESTS, MORVANE_BUILD_TOOLS and MORVANE_BUILD_BENCHMARKS are
# ON or OFF for the rest of the build.

# Each dependency as the messages name it, with its Debian package.
set(_morvane_dep_GTest "GoogleTest (libgtest-dev)")
set(_morvane_dep_benchmark "Google Benchmark (libbenchmark-dev)")
set(_morvane_dep_PNG "libpng (libpng-dev)")
set(_morvane_dep_CLI11 "CLI11 (libcli11-dev)")
set(_morvane_dep_PkgConfig "pkg-config")

foreach(_morvane_part TESTS TOOLS BENCHMARKS)
  set(MORVANE_BUILD_${_morvane_part} AUTO CACHE STRING
      "Build the ${_morvane_part}: AUTO (when their dependencies are found), ON (they must be) or OFF")
  set_property(CACHE MORVANE_BUILD_${_morvane_part} PROPERTY STRINGS AUTO ON OFF)
endforeach()

# _morvane_missing(VAR DEPENDENCY...): appends to the list VAR each of the
# find_package() packages that is not found, as _morvane_dep_<package> names it.
macro(_morvane_missing var)
  foreach(_morvane_dep ${ARGN})
    if(_morvane_dep STREQUAL "CLI11")
      find_package(CLI11 QUIET CONFIG)
    else()
      find_package(${_morvane_dep} QUIET)
    endif()
    if(NOT ${_morvane_dep}_FOUND)
      list(APPEND ${var} "${_morvane_dep_${_morvane_dep}}")
    endif()
  endforeach()
endmacro()

# _morvane_decide(PART WHAT): turns MORVANE_BUILD_<PART> into ON or OFF from
# the list _morvane_lacks_<PART> of what it lacks, or _morvane_never_<PART>,
# why the platform cannot have it at all, and says so.
function(_morvane_decide part what)
  set(option MORVANE_BUILD_${part})
  set(choice "${${option}}")
  string(TOUPPER "${choice}" choice)
  if(choice MATCHES "^(1|Y|YES|TRUE)$")
    set(choice ON)
  elseif(choice MATCHES "^(0|N|NO|FALSE)$")
    set(choice OFF)
  endif()
  if(NOT choice MATCHES "^(AUTO|ON|OFF)$")
    message(FATAL_ERROR "${option} is '${${option}}'; it takes AUTO, ON or OFF")
  endif()
  list(JOIN _morvane_lacks_${part} ", " lacking)
  if(choice STREQUAL "OFF")
    message(STATUS "${what}: not built (${option}=OFF)")
    set(${option} OFF PARENT_SCOPE)
  elseif(_morvane_never_${part})
    if(choice STREQUAL "ON")
      message(FATAL_ERROR "${option}=ON, but ${_morvane_never_${part}}")
    endif()
    message(STATUS "${what}: not built (${_morvane_never_${part}})")
    set(${option} OFF PARENT_SCOPE)
  elseif(NOT lacking)
    message(STATUS "${what}: built")
    set(${option} ON PARENT_SCOPE)
  elseif(choice STREQUAL "ON")
    string(TOLOWER "${part}" noun)
    message(FATAL_ERROR "${option}=ON, but these were not found: ${lacking}. scripts/install-deps.sh "
                        "installs them; with -D${option}=AUTO the ${noun} are left out instead.")
  else()
    message(STATUS "${what}: not built (not found: ${lacking}; -D${option}=ON makes this an error)")
    set(${option} OFF PARENT_SCOPE)
  endif()
endfunction()

# Only what is asked for is looked for: a part turned off finds nothing.
set(_morvane_lacks_TESTS "")
set(_morvane_lacks_TOOLS "")
set(_morvane_lacks_BENCHMARKS "")

if(NOT MORVANE_BUILD_TESTS STREQUAL "OFF")
  if(CMAKE_CROSSCOMPILING)
    # A cross build compiles GoogleTest itself (cmake/GoogleTestSource.cmake).
    set(MORVANE_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources, for cross builds")
    if(NOT EXISTS ${MORVANE_GTEST_SOURCE_DIR}/CMakeLists.txt)
      list(APPEND _morvane_lacks_TESTS "the GoogleTest sources in ${MORVANE_GTEST_SOURCE_DIR} (googletest)")
    endif()
    if(WIN32 AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
      find_program(MORVANE_WINE NAMES wine wine64)
      find_program(MORVANE_WINESERVER NAMES wineserver wineserver64 PATHS /usr/lib/wine)
      if(NOT MORVANE_WINE OR NOT MORVANE_WINESERVER)
        list(APPEND _morvane_lacks_TESTS "Wine, which runs them (wine64)")
      endif()
    endif()
  else()
    _morvane_missing(_morvane_lacks_TESTS GTest)
  endif()
endif()

if(WIN32)
  set(_morvane_never_TOOLS "the render tool uses fork, fifos and signals, which Windows lacks")
  set(_morvane_never_BENCHMARKS "there is no Google Benchmark built for Windows to link")
else()
  if(NOT MORVANE_BUILD_TOOLS STREQUAL "OFF")
    _morvane_missing(_morvane_lacks_TOOLS PNG CLI11 PkgConfig)
    if(PkgConfig_FOUND)
      pkg_check_modules(_MORVANE_WEBP QUIET libwebp libwebpmux)
      if(NOT _MORVANE_WEBP_FOUND)
        list(APPEND _morvane_lacks_TOOLS "libwebp and libwebpmux (libwebp-dev)")
      endif()
    endif()
  endif()
  if(NOT MORVANE_BUILD_BENCHMARKS STREQUAL "OFF")
    _morvane_missing(_morvane_lacks_BENCHMARKS benchmark)
  endif()
endif()

_morvane_decide(TESTS "Tests")
_morvane_decide(TOOLS "Tools (morvane-render, morvane-last-frame)")
_morvane_decide(BENCHMARKS "Benchmarks")
