add_executable(protocol_core_tests
  gbk_text_test.cpp digest_test.cpp des_blocks_test.cpp core_pool_test.cpp payload_cipher_test.cpp time_encoding_test.cpp
  order_rows_test.cpp messages_test.cpp)
target_link_libraries(protocol_core_tests PRIVATE protocol GTest::gtest_main)
gtest_discover_tests(protocol_core_tests)
