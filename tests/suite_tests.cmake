# Run after a test executable is built: lists its tests and writes one ctest
# test a suite (`--gtest_filter=Suite.*`) into CTEST_FILE. A sanitized test
# process spends about half a second starting and checking for leaks at its
# exit; a process a suite, not a test, saves most of that. The suite's tests
# run shuffled, in an order of gtest's choosing each run (it prints the seed,
# which --gtest_random_seed takes again): each test must stand alone.
# In: TEST_EXECUTABLE, TEST_WORKING_DIR, TEST_COST, CTEST_FILE.
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
                WORKING_DIRECTORY "${TEST_WORKING_DIR}"
                OUTPUT_VARIABLE listed
                RESULT_VARIABLE result
                TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} could not list its tests: ${result}")
endif()
string(REPLACE "\n" ";" lines "${listed}")
set(script "")
foreach(line IN LISTS lines)
  # A suite's line is its name and a dot, then perhaps a comment on its type.
  if(line MATCHES "^([^ #]+)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    string(APPEND script
           "add_test([==[${suite}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==] --gtest_shuffle)\n"
           "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]"
           " TIMEOUT 900 COST ${TEST_COST})\n")
  endif()
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
