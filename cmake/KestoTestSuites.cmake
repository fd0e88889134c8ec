# One ctest entry per few GoogleTest suites of a test program instead of one per case: each entry
# runs the program once with --gtest_filter=<suite>.*:<suite>.*..., so its cases share one start-up
# of the program (about a CPU-second under the sanitizers). Consecutive suites join an entry until
# it holds KESTO_TEST_ENTRY_CASES cases; the entry is named <target>.<suite>+<suite>... A failing
# case is still named in the output ("[  FAILED  ] Suite.Case"), which ctest --output-on-failure
# prints.
#
# The suites are listed when ctest starts, from the built program (--gtest_list_tests), the way
# gtest_discover_tests' PRE_TEST mode does; the list is kept until the program is rebuilt.

set(KESTO_SUITE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/KestoTestSuitesAdd.cmake)
set(KESTO_TEST_ENTRY_CASES 40 CACHE STRING "Test cases that consecutive suites gather in one ctest entry")
# Suites (<target>.<suite>) whose cases check the state of a fresh process (the first scene's id):
# each opens an entry that holds it alone, so it runs first in its process.
set(KESTO_TEST_ALONE scene_tests.SceneTest)

# Adds the suites of the test program `target` as ctest entries named <target>.<suite>+<suite>...
# ENVIRONMENT and TIMEOUT are set on every entry when given.
function(kesto_test_suites target)
    cmake_parse_arguments(S "" "TIMEOUT" "ENVIRONMENT" ${ARGN})
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites)
    set(include_file ${dir}/include.cmake)
    file(GENERATE OUTPUT ${include_file} CONTENT "set(KESTO_SUITE_PROGRAM [==[$<TARGET_FILE:${target}>]==])
set(KESTO_SUITE_PREFIX [==[${target}]==])
set(KESTO_SUITE_LIST [==[${dir}/suites.cmake]==])
set(KESTO_SUITE_ENVIRONMENT [==[${S_ENVIRONMENT}]==])
set(KESTO_SUITE_TIMEOUT [==[${S_TIMEOUT}]==])
set(KESTO_SUITE_CASES [==[${KESTO_TEST_ENTRY_CASES}]==])
set(KESTO_SUITE_ALONE [==[${KESTO_TEST_ALONE}]==])
set(KESTO_SUITE_WORKDIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
include([==[${KESTO_SUITE_SCRIPT}]==])
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
