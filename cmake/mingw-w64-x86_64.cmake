# Cross build for 64-bit Windows with Debian's MinGW-w64 (the -posix flavour,
# whose C++ library has std::thread and friends). Programs are linked
# statically, so a user needs no DLL beside the .exe; CTest runs the test
# programs under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MGX_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MGX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MGX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${MGX_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MGX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No link time in the program's header: the same sources give the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")

# The Wine that runs the tests; scripts/wine-env gives it a private prefix.
find_program(MGX_WINE wine)
if(MGX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run
                                     ${CMAKE_BINARY_DIR}/wine)
endif()
