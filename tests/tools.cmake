# The run set-up tool, the turning-point routine and the test-case maker.

# makecase DIR [options]: a boundary matrix and a restart state for test runs.
add_executable(makecase makecase.cpp)
target_link_libraries(makecase PRIVATE records)
target_include_directories(makecase PRIVATE ${PROJECT_SOURCE_DIR}/simulation)

add_executable(test_makecase test_makecase.cpp)
target_link_libraries(test_makecase PRIVATE records GTest::gtest_main)
target_compile_definitions(test_makecase PRIVATE MAKECASE_PATH="$<TARGET_FILE:makecase>")
add_dependencies(test_makecase makecase)
add_test(NAME makecase COMMAND test_makecase)

# runprep runs as a program in scratch directories; its output is read back
# through the simulation's own free-form reader.
add_executable(test_runprep test_runprep.cpp)
target_link_libraries(test_runprep PRIVATE records GTest::gtest_main)
target_compile_definitions(test_runprep PRIVATE RUNPREP_PATH="$<TARGET_FILE:runprep>")
add_dependencies(test_runprep runprep)
add_test(NAME runprep COMMAND test_runprep)

add_executable(test_eig test_eig.cpp)
target_link_libraries(test_eig PRIVATE pelmox_routines GTest::gtest_main)
add_test(NAME eig COMMAND test_eig)

# The object file of eig defines the routine and nothing else.
add_test(NAME eig_object_symbols
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/defines_only.sh
          $<TARGET_OBJECTS:eig> eig)
