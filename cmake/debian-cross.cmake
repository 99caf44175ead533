# What the two ARM toolchain files share: Debian's cross compiler for
# MIRVANDO_TARGET (a GNU triplet such as aarch64-linux-gnu), the target's
# headers and libraries from Debian's -cross packages under /usr/TRIPLET, and
# qemu-user to run the tests the build makes (ctest, and the listing of each
# test program's cases, go through CMAKE_CROSSCOMPILING_EMULATOR).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${MIRVANDO_TARGET}-gcc)
set(CMAKE_CXX_COMPILER ${MIRVANDO_TARGET}-g++)

# Libraries, headers and CMake packages only of the target; programs (the
# build's own tools) only of this machine.
set(CMAKE_FIND_ROOT_PATH /usr/${MIRVANDO_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -L: the target's dynamic loader and libraries come from there.
set(CMAKE_CROSSCOMPILING_EMULATOR ${MIRVANDO_QEMU} -L /usr/${MIRVANDO_TARGET})
