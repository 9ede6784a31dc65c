# The poloidal and toroidal step routines, checked on 1, 2, 4 and 8
# processes against a serial reference of the full grid: every count must
# give the same columns.
add_executable(test_steps
  test_steps.cpp test_steps_tirvan.cpp test_steps_fixture.cpp
  test_steps_reference.cpp)
target_link_libraries(test_steps PRIVATE pelmox_routines mpi_gtest_main)
foreach(n 1 2 4 8)
  add_test(NAME steps_np${n} COMMAND ${RUN_MPI} ${n} $<TARGET_FILE:test_steps>)
  set_tests_properties(steps_np${n} PROPERTIES PROCESSORS ${n} TIMEOUT 300)
endforeach()

# The column split and the ghost exchange of the main program.
add_executable(test_decomposition test_decomposition.cpp)
target_link_libraries(test_decomposition PRIVATE decomposition mpi_gtest_main)
foreach(n 2 4 8)
  add_test(NAME decomposition_np${n}
           COMMAND ${RUN_MPI} ${n} $<TARGET_FILE:test_decomposition>)
  set_tests_properties(decomposition_np${n} PROPERTIES PROCESSORS ${n} TIMEOUT 120)
endforeach()

# The section tests and events of a step, on hand-made local blocks; the
# test program has its own poin.
add_executable(test_sections test_sections.cpp)
target_link_libraries(test_sections PRIVATE sections mpi_gtest_main)
foreach(n 2 4 8)
  add_test(NAME sections_np${n} COMMAND ${RUN_MPI} ${n} $<TARGET_FILE:test_sections>)
  set_tests_properties(sections_np${n} PROPERTIES PROCESSORS ${n} TIMEOUT 120)
endforeach()
