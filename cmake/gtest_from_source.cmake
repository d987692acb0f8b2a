# GoogleTest built from its sources inside this build, for targets that have
# no GoogleTest library of their own on the host (cross builds, -m32).
# Debian's libgtest-dev ships the sources in /usr/src/googletest.  The
# targets GTest::gtest and GTest::gtest_main are the ones an installed
# GoogleTest provides, and find_package(GTest) in tests/ finds them through
# the package file in cmake/gtest-from-source.
#
# Include this before add_subdirectory(tests).
set(KMF2PL_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources for KMF2PL_GTEST_FROM_SOURCE")
if(NOT EXISTS ${KMF2PL_GTEST_SOURCE_DIR}/googletest/CMakeLists.txt)
  message(FATAL_ERROR "KMF2PL_GTEST_FROM_SOURCE: no GoogleTest sources in "
                      "${KMF2PL_GTEST_SOURCE_DIR} (Debian: apt-get install libgtest-dev)")
endif()

set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# Only what the tests link is built.
add_subdirectory(${KMF2PL_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
# GoogleTest is not this project's code: its warnings are not errors here,
# and it is built quickly (lightly optimised, no debug information).
foreach(target gtest gtest_main)
  target_compile_options(${target} PRIVATE -Wno-error -O1 -g0)
endforeach()

set(GTest_DIR ${CMAKE_CURRENT_LIST_DIR}/gtest-from-source CACHE PATH "" FORCE)
