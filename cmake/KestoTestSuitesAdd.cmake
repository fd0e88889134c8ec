# Run by ctest through a test program's include file (KestoTestSuites.cmake): lists the program's
# suites once per build of it and adds one test per suite.

if(NOT EXISTS "${KESTO_SUITE_PROGRAM}")
    add_test("${KESTO_SUITE_PREFIX}_NOT_BUILT" "${KESTO_SUITE_PREFIX}_NOT_BUILT")
    return()
endif()

if(NOT EXISTS "${KESTO_SUITE_LIST}" OR "${KESTO_SUITE_PROGRAM}" IS_NEWER_THAN "${KESTO_SUITE_LIST}")
    execute_process(COMMAND "${KESTO_SUITE_PROGRAM}" --gtest_list_tests
        WORKING_DIRECTORY "${KESTO_SUITE_WORKDIR}"
        RESULT_VARIABLE rc OUTPUT_VARIABLE listing ERROR_VARIABLE errors TIMEOUT 60)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "Listing the tests of ${KESTO_SUITE_PROGRAM} failed (${rc}):\n${listing}\n${errors}")
    endif()
    # A suite line starts in the first column and ends its name with a dot ("Suite.", "Prefix/Suite.",
    # "Suite/0.  # TypeParam = ..."); its cases follow, indented.
    set(text "")
    string(REPLACE ";" "\\;" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    foreach(line IN LISTS lines)
        if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
            set(suite "${CMAKE_MATCH_1}")
            set(name "${KESTO_SUITE_PREFIX}.${suite}")
            string(APPEND text "add_test([==[${name}]==] [==[${KESTO_SUITE_PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n")
            string(APPEND text "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${KESTO_SUITE_WORKDIR}]==]")
            if(KESTO_SUITE_ENVIRONMENT)
                string(APPEND text " ENVIRONMENT [==[${KESTO_SUITE_ENVIRONMENT}]==]")
            endif()
            if(KESTO_SUITE_TIMEOUT)
                string(APPEND text " TIMEOUT ${KESTO_SUITE_TIMEOUT}")
            endif()
            string(APPEND text ")\n")
        endif()
    endforeach()
    file(WRITE "${KESTO_SUITE_LIST}" "${text}")
endif()
include("${KESTO_SUITE_LIST}")
