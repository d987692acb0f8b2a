# 32-bit ARM hard-float (armhf) Linux with Debian's cross compiler, the
# programs run under user-mode emulation.  Here long double is plain double.
#
#   apt-get install g++-arm-linux-gnueabihf qemu-user
#   cmake -S . -B build-armhf \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/arm-linux-gnueabihf.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(KMF2PL_CROSS_TRIPLE arm-linux-gnueabihf)
set(KMF2PL_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
