# Debian's arm64: 64-bit Raspberry Pi OS, and the other 64-bit ARM boards.
#   cmake -S . -B build-arm64 --toolchain cmake/arm64.cmake
# Needs g++-aarch64-linux-gnu, and qemu-user for the tests.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(MIRVANDO_TARGET aarch64-linux-gnu)
set(MIRVANDO_QEMU qemu-aarch64)
set(MIRVANDO_DEBIAN_ARCHITECTURE arm64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
