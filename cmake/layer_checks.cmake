# Tests that keep the source folders in the order the data flows (see
# tools/check-layers): the include rule over src/, and its self-test, which
# shows that the rule fires on a tree that breaks it.
#
# Include this with testing enabled.
find_program(KMF2PL_BASH bash REQUIRED)
set(_kmf2pl_layers ${KMF2PL_BASH} ${PROJECT_SOURCE_DIR}/tools/check-layers)

add_test(NAME layers.include_order COMMAND ${_kmf2pl_layers} sources ${PROJECT_SOURCE_DIR}/src)
add_test(NAME layers.include_order_selftest COMMAND ${_kmf2pl_layers} selftest)
set_tests_properties(layers.include_order layers.include_order_selftest PROPERTIES TIMEOUT 60)
