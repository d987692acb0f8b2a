# Tests that keep the host's floating point out of the conversion (see
# tools/check-host-fp): the source rules, their self-test, and the check of
# the converter's machine code, with a probe that must be caught.
#
# Include this after the kmf2pl_core target, with testing enabled.
find_program(KMF2PL_BASH bash REQUIRED)
set(_kmf2pl_check ${KMF2PL_BASH} ${PROJECT_SOURCE_DIR}/tools/check-host-fp)

add_test(NAME host_fp.source_rules COMMAND ${_kmf2pl_check} sources ${PROJECT_SOURCE_DIR}/src)
add_test(NAME host_fp.source_rules_selftest COMMAND ${_kmf2pl_check} selftest)

if(CMAKE_OBJDUMP AND CMAKE_NM)
  add_test(NAME host_fp.machine_code
           COMMAND ${_kmf2pl_check} objects ${CMAKE_OBJDUMP} ${CMAKE_NM} $<TARGET_FILE:kmf2pl_core>)

  add_library(host_fp_probe OBJECT ${PROJECT_SOURCE_DIR}/tools/host-fp-probe.cpp)
  target_compile_options(host_fp_probe PRIVATE -ffp-contract=off)
  add_test(NAME host_fp.machine_code_probe
           COMMAND ${_kmf2pl_check} objects ${CMAKE_OBJDUMP} ${CMAKE_NM} $<TARGET_OBJECTS:host_fp_probe>)
  set_tests_properties(host_fp.machine_code_probe PROPERTIES
    PASS_REGULAR_EXPRESSION "host-fp-probe[^\n]*: (instruction|floating-point helper) .*host floating-point steps found")
else()
  message(STATUS "host_fp.machine_code: no objdump and nm for this toolchain, not checked")
endif()

get_property(_kmf2pl_fp_tests DIRECTORY PROPERTY TESTS)
list(FILTER _kmf2pl_fp_tests INCLUDE REGEX "^host_fp\\.")
set_tests_properties(${_kmf2pl_fp_tests} PROPERTIES TIMEOUT ${KMF2PL_TEST_TIMEOUT})
