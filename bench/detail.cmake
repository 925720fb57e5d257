# Desk: opening the order detail window, its goods reply, a tracking reply.
add_executable(bench_order_detail ${CMAKE_CURRENT_LIST_DIR}/bench_order_detail.cpp
               ${CMAKE_CURRENT_LIST_DIR}/qt_benchmark_main.cpp)
target_link_libraries(bench_order_detail PRIVATE detail_test_support benchmark::benchmark)
target_include_directories(bench_order_detail PRIVATE ${PROJECT_SOURCE_DIR}/tests/desk/orders)
