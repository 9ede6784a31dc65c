# Coefficient tables (vaskel, morbek), field energies (ten, pen) and the
# parity diagnostics (parity).
foreach(name grid coefficients energies)
  add_executable(test_${name} test_${name}.cpp)
  target_link_libraries(test_${name} PRIVATE pelmox_routines GTest::gtest_main)
  add_test(NAME ${name} COMMAND test_${name})
endforeach()

# The delivered objects define their own routine and nothing else. The
# objects are made by the `objects` target, which is part of `all`.
add_test(NAME routine_objects
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/check_objects.sh
                 ${CMAKE_NM} ${PELMOX_OBJECT_DIR})
