# tests of this area
add_executable(test_records
  test_records_format.cpp
  test_records_text.cpp
  test_records_files.cpp)
target_link_libraries(test_records PRIVATE records GTest::gtest_main)
add_test(NAME records COMMAND test_records)

# The rewrite of the restart state at the end of a run.
add_executable(test_restart test_restart.cpp)
target_link_libraries(test_restart PRIVATE restart GTest::gtest_main)
add_test(NAME restart COMMAND test_restart)
