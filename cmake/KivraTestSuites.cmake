# Read by ctest before it runs: one entry per test suite of the test program,
# each running that suite's tests in one process. Most suites start the engine
# (a window, a drawing context, the interpreter), which costs a process about
# a second before its first test and a few milliseconds for each test after
# it; one process per test would pay that second some nine hundred times.
#
# Set by the including file: KIVRA_TESTS_PROGRAM, KIVRA_TESTS_DIR (where the
# tests run), KIVRA_TESTS_ENVIRONMENT and KIVRA_TESTS_LIST (the program's test
# list, kept between runs and read again only when the program is newer).

if(NOT EXISTS "${KIVRA_TESTS_PROGRAM}")
    add_test(kivra_tests.missing "${KIVRA_TESTS_PROGRAM}")
    return()
endif()
if(NOT EXISTS "${KIVRA_TESTS_LIST}" OR "${KIVRA_TESTS_PROGRAM}" IS_NEWER_THAN "${KIVRA_TESTS_LIST}")
    execute_process(COMMAND "${KIVRA_TESTS_PROGRAM}" --gtest_list_tests
        WORKING_DIRECTORY "${KIVRA_TESTS_DIR}"
        OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
        message(WARNING "kivra_tests --gtest_list_tests failed (${status}): ${errors}")
        add_test(kivra_tests.list "${KIVRA_TESTS_PROGRAM}" --gtest_list_tests)
        return()
    endif()
    file(WRITE "${KIVRA_TESTS_LIST}" "${listing}")
endif()

file(STRINGS "${KIVRA_TESTS_LIST}" lines)
set(suite "")
set(count 0)
macro(add_suite)
    if(suite)
        add_test("${suite}" "${KIVRA_TESTS_PROGRAM}" "--gtest_filter=${suite}.*")
        # More tests, likely a longer entry: ctest starts costly entries first
        # (until it has timed them once).
        set_tests_properties("${suite}" PROPERTIES
            WORKING_DIRECTORY "${KIVRA_TESTS_DIR}"
            ENVIRONMENT "${KIVRA_TESTS_ENVIRONMENT}"
            COST ${count}
            LABELS kivra_tests)
    endif()
endmacro()
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
        add_suite()
        set(suite "${CMAKE_MATCH_1}")
        set(count 0)
    elseif(line MATCHES "^  [^ ]")
        math(EXPR count "${count} + 1")
    endif()
endforeach()
add_suite()
