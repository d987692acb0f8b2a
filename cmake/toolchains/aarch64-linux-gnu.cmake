# 64-bit ARM (AArch64) Linux with Debian's cross compiler, the programs run
# under user-mode emulation.  Here long double is IEEE binary128.
#
#   apt-get install g++-aarch64-linux-gnu qemu-user
#   cmake -S . -B build-aarch64 \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KMF2PL_CROSS_TRIPLE aarch64-linux-gnu)
set(KMF2PL_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
