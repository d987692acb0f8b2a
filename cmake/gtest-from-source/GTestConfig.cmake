# find_package(GTest) for a GoogleTest built from source in this build
# (cmake/gtest_from_source.cmake): the targets already exist.
if(NOT TARGET GTest::gtest OR NOT TARGET GTest::gtest_main)
  set(GTest_FOUND FALSE)
  set(GTest_NOT_FOUND_MESSAGE "include cmake/gtest_from_source.cmake before find_package(GTest)")
endif()
