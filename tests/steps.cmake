# The poloidal and toroidal step routines, checked on 1, 2, 4 and 8
# processes against a serial reference of the full grid: every count must
# give the same columns.
add_executable(test_steps
  test_steps.cpp test_steps_tirvan.cpp test_steps_fixture.cpp
  test_steps_reference.cpp)
target_link_libraries(test_steps PRIVATE pelmox_routines mpi_gtest_main)
foreach(n 1 2 4 8)
  add_test(NAME steps_np${n} COMMAND ${RUN_MPI} ${n} $<TARGET_FILE:test_steps>)
endforeach()
set_tests_properties(steps_np1 steps_np2 steps_np4 steps_np8 PROPERTIES TIMEOUT 120)
