# Framing codec (pure) and the two transports over loopback.
add_executable(framing_tests ${CMAKE_CURRENT_LIST_DIR}/framing_test.cpp)
target_link_libraries(framing_tests PRIVATE protocol GTest::gtest_main)
gtest_discover_tests(framing_tests)

add_executable(transport_tests ${CMAKE_CURRENT_LIST_DIR}/transport_test.cpp)
target_link_libraries(transport_tests PRIVATE protocol test_support GTest::gtest_main)
gtest_discover_tests(transport_tests PROPERTIES TIMEOUT 60)

add_executable(tls_transport_tests ${CMAKE_CURRENT_LIST_DIR}/tls_test.cpp)
target_link_libraries(tls_transport_tests PRIVATE protocol_tls test_support GTest::gtest_main)
gtest_discover_tests(tls_transport_tests PROPERTIES TIMEOUT 60)

add_executable(stranger_roll_tests ${CMAKE_CURRENT_LIST_DIR}/stranger_roll_test.cpp)
target_link_libraries(stranger_roll_tests PRIVATE protocol GTest::gtest_main)
gtest_discover_tests(stranger_roll_tests)
