# Shared part of the Debian cross toolchains: the compiler for
# KMF2PL_CROSS_TRIPLE, its sysroot under /usr/<triple>, and qemu-user as the
# emulator, so that gtest_discover_tests and ctest run the target's programs.
if(NOT KMF2PL_CROSS_TRIPLE OR NOT KMF2PL_CROSS_QEMU)
  message(FATAL_ERROR "include this file from a toolchain file that sets "
                      "KMF2PL_CROSS_TRIPLE and KMF2PL_CROSS_QEMU")
endif()

set(CMAKE_C_COMPILER ${KMF2PL_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KMF2PL_CROSS_TRIPLE}-g++)
set(KMF2PL_CROSS_SYSROOT /usr/${KMF2PL_CROSS_TRIPLE})

set(CMAKE_FIND_ROOT_PATH ${KMF2PL_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config is asked about the target's libraries only, in Debian's
# multiarch folders (apt-get install libfreetype-dev:arm64 puts them there):
# the host's would not link.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${KMF2PL_CROSS_TRIPLE}/pkgconfig:/usr/share/pkgconfig")

# qemu-user or qemu-user-static; -L gives it the target's dynamic loader and
# libraries.
find_program(KMF2PL_QEMU_PROGRAM NAMES ${KMF2PL_CROSS_QEMU} ${KMF2PL_CROSS_QEMU}-static)
if(NOT KMF2PL_QEMU_PROGRAM)
  set(KMF2PL_QEMU_PROGRAM ${KMF2PL_CROSS_QEMU})
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${KMF2PL_QEMU_PROGRAM} -L ${KMF2PL_CROSS_SYSROOT})

# The host's GoogleTest is built for the host: build it from its sources.
set(KMF2PL_GTEST_FROM_SOURCE ON CACHE BOOL "Build GoogleTest from its sources")

# Libraries found through pkg-config (cairo, FreeType, fontconfig for the
# preview) only where the target's own are installed; the host's are not
# the target's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${KMF2PL_CROSS_TRIPLE}/pkgconfig:/usr/${KMF2PL_CROSS_TRIPLE}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
