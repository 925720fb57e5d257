# Desk: the order list refilled from an exchange file of 100,000 orders.
add_executable(bench_desk_order_list ${CMAKE_CURRENT_LIST_DIR}/bench_desk_order_list.cpp
               ${CMAKE_CURRENT_LIST_DIR}/qt_benchmark_main.cpp)
target_link_libraries(bench_desk_order_list PRIVATE desk_core desk_core_test_support benchmark::benchmark)
# Desk: an order shipped at one desk until another desk's row shows it, 200
# desks logged in to a hub of its own process; needs the test MariaDB.
add_executable(bench_orders_in_step ${CMAKE_CURRENT_LIST_DIR}/bench_orders_in_step.cpp
               ${CMAKE_CURRENT_LIST_DIR}/qt_benchmark_main.cpp)
target_link_libraries(bench_orders_in_step PRIVATE desk_core desk_core_test_support bench_hub_process hub_test_harness
                      benchmark::benchmark)
# Desk: 100 electronic waybills over the waybill stand-in, and a scanned
# pair until the hub has written the shipment (needs the test MariaDB).
add_executable(bench_shipping ${CMAKE_CURRENT_LIST_DIR}/bench_shipping.cpp
               ${CMAKE_CURRENT_LIST_DIR}/qt_benchmark_main.cpp)
target_link_libraries(bench_shipping PRIVATE desk_orders detail_test_support waybill_pdf_capture waybill_standin_support
                      bench_hub_process hub_test_harness Qt6::Test benchmark::benchmark)
