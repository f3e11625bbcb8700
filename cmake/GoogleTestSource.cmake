# GoogleTest compiled with the project's own compiler, for a cross build:
# the installed libraries are built for this machine. Debian's googletest
# package installs the sources in /usr/src/googletest. Defines GTest::gtest
# and GTest::gtest_main as find_package(GTest) does.
set(MORVANE_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources, for cross builds")
if(NOT EXISTS ${MORVANE_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "Cross-compiling the tests needs the GoogleTest sources in ${MORVANE_GTEST_SOURCE_DIR} "
                      "(Debian's googletest package), or -DMORVANE_BUILD_TESTS=OFF")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${MORVANE_GTEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
