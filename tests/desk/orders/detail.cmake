# tests for the order detail window and parcel tracking
add_executable(detail_logic_test detail_logic_test.cpp)
target_link_libraries(detail_logic_test PRIVATE desk_orders GTest::gtest_main)
target_compile_definitions(detail_logic_test PRIVATE
  OD_SHIPPED_COURIER_LIST="${PROJECT_SOURCE_DIR}/desk/orders/spling.xml")
gtest_discover_tests(detail_logic_test)

add_library(detail_test_support STATIC detail_test_support.cpp)
target_link_libraries(detail_test_support PUBLIC desk_orders desk_core_test_support Qt6::Network)

add_executable(order_detail_window_test order_detail_window_test.cpp)
target_link_libraries(order_detail_window_test PRIVATE detail_test_support Qt6::Test)
target_compile_definitions(order_detail_window_test PRIVATE
  OD_SHIPPED_COURIER_LIST="${PROJECT_SOURCE_DIR}/desk/orders/spling.xml")
add_test(NAME order_detail_window_test COMMAND order_detail_window_test)
set_tests_properties(order_detail_window_test PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)

add_executable(tracking_window_test tracking_window_test.cpp)
target_link_libraries(tracking_window_test PRIVATE detail_test_support Qt6::Test)
add_test(NAME tracking_window_test COMMAND tracking_window_test)
set_tests_properties(tracking_window_test PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)

# Not a test: renders the two windows for a look at their layouts.
add_executable(detail_screenshots detail_screenshots.cpp)
target_link_libraries(detail_screenshots PRIVATE detail_test_support)
target_compile_definitions(detail_screenshots PRIVATE
  OD_SHIPPED_COURIER_LIST="${PROJECT_SOURCE_DIR}/desk/orders/spling.xml")

# The detail window in the whole desk, against a hub peer on a real link.
add_executable(detail_end_to_end_test detail_end_to_end_test.cpp)
target_link_libraries(detail_end_to_end_test PRIVATE detail_test_support Qt6::Test)
target_compile_definitions(detail_end_to_end_test PRIVATE
  OD_SHIPPED_COURIER_LIST="${PROJECT_SOURCE_DIR}/desk/orders/spling.xml")
add_test(NAME detail_end_to_end_test COMMAND detail_end_to_end_test)
set_tests_properties(detail_end_to_end_test PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 120)
