# 64-bit RISC-V (riscv64) Linux with Debian's cross compiler, the programs
# run under user-mode emulation; a common small-board architecture.  long
# double is IEEE binary128.
#
#   apt-get install g++-riscv64-linux-gnu qemu-user
#   cmake -S . -B build-riscv64 \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/riscv64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(KMF2PL_CROSS_TRIPLE riscv64-linux-gnu)
set(KMF2PL_CROSS_QEMU qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
