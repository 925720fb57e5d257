# tests for the order detail window and parcel tracking
add_executable(detail_logic_test detail_logic_test.cpp)
target_link_libraries(detail_logic_test PRIVATE desk_orders GTest::gtest_main)
target_compile_definitions(detail_logic_test PRIVATE
  OD_SHIPPED_COURIER_LIST="${PROJECT_SOURCE_DIR}/desk/orders/spling.xml")
gtest_discover_tests(detail_logic_test)
