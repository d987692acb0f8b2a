# 32-bit x86 with the host compiler and -m32 (Debian: g++-12-multilib).  Here
# double arithmetic runs on the x87 unit and long double is 80-bit extended.
# The programs run natively.
#
#   apt-get install g++-12-multilib
#   cmake -S . -B build-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i686-m32.cmake
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
# Debian's gcc-multilib, which conflicts with the cross compilers, would add
# the symbolic link /usr/include/asm to the kernel headers of x86-64 (they
# serve both word sizes).  The same link lives in the build folder instead.
set(KMF2PL_M32_INCLUDE ${CMAKE_BINARY_DIR}/m32-include)
if(NOT EXISTS /usr/include/asm AND NOT EXISTS ${KMF2PL_M32_INCLUDE}/asm)
  file(MAKE_DIRECTORY ${KMF2PL_M32_INCLUDE})
  file(CREATE_LINK /usr/include/x86_64-linux-gnu/asm ${KMF2PL_M32_INCLUDE}/asm SYMBOLIC)
endif()
set(CMAKE_C_FLAGS_INIT "-m32 -idirafter ${KMF2PL_M32_INCLUDE}")
set(CMAKE_CXX_FLAGS_INIT "-m32 -idirafter ${KMF2PL_M32_INCLUDE}")
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -m32)
# pkg-config is asked about the 32-bit libraries only (Debian's multiarch
# folder, apt-get install libfreetype-dev:i386): the 64-bit ones would not
# link.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig")
# The host's GoogleTest is 64-bit: build it from its sources.
set(KMF2PL_GTEST_FROM_SOURCE ON CACHE BOOL "Build GoogleTest from its sources")
# pkg-config finds the 32-bit libraries only (cairo, FreeType, fontconfig
# for the preview), where they are installed.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
