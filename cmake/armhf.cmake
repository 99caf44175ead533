# Debian's armhf: 32-bit Raspberry Pi OS (ARMv7 with hardware floating point;
# Raspberry Pi OS's own armhf also runs on the ARMv6 of the first Pi and the
# Zero, which Debian's compiler does not build for).
#   cmake -S . -B build-armhf --toolchain cmake/armhf.cmake
# Needs g++-arm-linux-gnueabihf, and qemu-user for the tests.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(MIRVANDO_TARGET arm-linux-gnueabihf)
set(MIRVANDO_QEMU qemu-arm)
set(MIRVANDO_DEBIAN_ARCHITECTURE armhf)
# GCC notes where the passing of an argument changed in GCC 7.1; the door
# and every library it links are built by one compiler.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
