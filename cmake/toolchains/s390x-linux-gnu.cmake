# 64-bit IBM Z (s390x) Linux with Debian's cross compiler, the programs run
# under user-mode emulation.  The one big-endian host: the line reader and
# the tokenizer read byte by byte here, where the others read 8-byte words.
# long double is IEEE binary128.
#
#   apt-get install g++-s390x-linux-gnu qemu-user
#   cmake -S . -B build-s390x \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/s390x-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(KMF2PL_CROSS_TRIPLE s390x-linux-gnu)
set(KMF2PL_CROSS_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
