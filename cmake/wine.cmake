# Runs the cross-built Windows programs under Wine: a private prefix inside the build tree, made
# on first use, so that tests never touch the user's own Wine set-up.
find_program(VIGILOR_WINE_LOADER NAMES wine64 wine
  PATHS /usr/lib/wine /usr/lib64/wine /usr/lib/x86_64-linux-gnu/wine NO_DEFAULT_PATH)
find_program(VIGILOR_WINE_LOADER NAMES wine64 wine)
if(NOT VIGILOR_WINE_LOADER)
  message(STATUS "Wine not found: the Windows tests cannot run")
  return()
endif()
set(VIGILOR_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine_run.sh.in ${CMAKE_BINARY_DIR}/wine_run.sh
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine_run.sh)
