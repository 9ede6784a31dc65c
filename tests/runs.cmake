# Whole pelmox jobs in scratch case directories made by makecase.
set(RUN_TEST_DEFINITIONS
    PELMOX_BIN="$<TARGET_FILE:pelmox>"
    MAKECASE_BIN="$<TARGET_FILE:makecase>"
    RUN_MPI="${RUN_MPI}")

foreach(area startup sim events)
  add_executable(test_runs_${area} test_runs_${area}.cpp)
  target_link_libraries(test_runs_${area} PRIVATE records GTest::gtest_main)
  target_compile_definitions(test_runs_${area} PRIVATE ${RUN_TEST_DEFINITIONS})
  add_dependencies(test_runs_${area} pelmox makecase)
  add_test(NAME runs_${area} COMMAND test_runs_${area})
  # each job starts up to eight processes
  set_tests_properties(runs_${area} PROPERTIES PROCESSORS 8 TIMEOUT 900)
endforeach()
