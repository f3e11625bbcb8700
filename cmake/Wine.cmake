# A Windows build's tests run under Wine: CMake runs the test programs through
# CMAKE_CROSSCOMPILING_EMULATOR to list their tests, and ctest to run them.
# The emulator is a script of this build tree with a Wine prefix of its own.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(MORVANE_WINE NAMES wine wine64)
  find_program(MORVANE_WINESERVER NAMES wineserver wineserver64 PATHS /usr/lib/wine)
  if(NOT MORVANE_WINE OR NOT MORVANE_WINESERVER)
    message(FATAL_ERROR "The Windows build's tests run under Wine, which was not found "
                        "(scripts/install-deps.sh --windows installs it); or give -DMORVANE_BUILD_TESTS=OFF")
  endif()
  set(MORVANE_WINEPREFIX ${PROJECT_BINARY_DIR}/wine-prefix)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${PROJECT_BINARY_DIR}/wine-run.sh @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine-run.sh)
endif()
message(STATUS "Tests run through: ${CMAKE_CROSSCOMPILING_EMULATOR}")
