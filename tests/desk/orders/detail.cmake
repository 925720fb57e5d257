# tests for the order detail window and parcel tracking
set(OD_SHIPPED_COURIER_LIST "${PROJECT_SOURCE_DIR}/desk/orders/spling.xml")

add_executable(detail_logic_test detail_logic_test.cpp)
target_link_libraries(detail_logic_test PRIVATE desk_orders GTest::gtest_main)
target_compile_definitions(detail_logic_test PRIVATE OD_SHIPPED_COURIER_LIST="${OD_SHIPPED_COURIER_LIST}")
gtest_discover_tests(detail_logic_test)

# The plain class behind the detail window.
add_executable(order_detail_test order_detail_test.cpp)
target_link_libraries(order_detail_test PRIVATE detail_test_support GTest::gtest_main)
gtest_discover_tests(order_detail_test)

# QtTest programs with the real windows, offscreen.
function(od_detail_window_test name)
  add_executable(${name} ${name}.cpp)
  target_link_libraries(${name} PRIVATE detail_test_support Qt6::Test)
  od_add_qt_test(${name})
endfunction()
od_detail_window_test(order_detail_window_test)
od_detail_window_test(tracking_window_test)
# "打快递单" opening the real waybill forms over the real window.
od_detail_window_test(waybill_from_detail_test)
# The detail window in the whole desk, against a hub peer on a real link.
od_detail_window_test(detail_end_to_end_test)

# Two desks in step: the real hub, the test MariaDB and a real HTTP server.
add_executable(orders_in_step_test orders_in_step_test.cpp)
target_link_libraries(orders_in_step_test PRIVATE detail_test_support hub_test_harness widgets_gtest_main)
gtest_discover_tests(orders_in_step_test DISCOVERY_TIMEOUT 30 PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
