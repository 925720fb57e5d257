# Desk: the order list refilled from an exchange file of 100,000 orders.
add_executable(bench_desk_order_list ${CMAKE_CURRENT_LIST_DIR}/bench_desk_order_list.cpp)
target_link_libraries(bench_desk_order_list PRIVATE desk_core desk_core_test_support benchmark::benchmark)
