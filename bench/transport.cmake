# Transport: one large message and many small ones, desk to hub over loopback,
# beside a plain Asio transfer of the same bytes.
add_executable(bench_transport ${CMAKE_CURRENT_LIST_DIR}/bench_transport.cpp)
target_link_libraries(bench_transport PRIVATE protocol benchmark::benchmark benchmark::benchmark_main)
