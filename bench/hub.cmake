# Hub benchmarks; they need the test MariaDB (scripts/lib/services.sh).
foreach(name bench_hub_order_list bench_hub_search bench_shop_books)
  add_executable(${name} ${name}.cpp)
  target_link_libraries(${name} PRIVATE hub_test_harness benchmark::benchmark)
endforeach()

# The load figures run the hub in a process of its own (bench_hub_server).
add_executable(bench_hub_server bench_hub_server.cpp)
target_link_libraries(bench_hub_server PRIVATE hub_test_harness)
add_library(bench_hub_process STATIC bench_hub_process.cpp)
target_include_directories(bench_hub_process PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_definitions(bench_hub_process PRIVATE OD_BENCH_HUB_SERVER="$<TARGET_FILE:bench_hub_server>")
add_dependencies(bench_hub_process bench_hub_server)
foreach(name bench_hub_fanout bench_hub_idle)
  add_executable(${name} ${name}.cpp)
  target_link_libraries(${name} PRIVATE bench_hub_process test_support protocol_tls benchmark::benchmark)
endforeach()

# Not a timing: guesses the hub lets through its login flow, on a clock moved by hand.
add_executable(bench_login_guesses bench_login_guesses.cpp)
target_link_libraries(bench_login_guesses PRIVATE hub_core test_support)
add_executable(bench_exchange_sweep bench_exchange_sweep.cpp)
target_link_libraries(bench_exchange_sweep PRIVATE hub_core test_support benchmark::benchmark)

# Lists beside heartbeats and notices: many desks at once, or one list of a whole shop.
add_executable(bench_hub_lists bench_hub_lists.cpp)
target_include_directories(bench_hub_lists PRIVATE ${MARIADB_INCLUDE_DIR})
target_link_libraries(bench_hub_lists PRIVATE hub_test_harness reliability_support ${MARIADB_CLIENT_LIBRARY})
# Not a timing: the login throttle's memory under names sprayed from many addresses.
add_executable(bench_throttle_memory bench_throttle_memory.cpp)
target_link_libraries(bench_throttle_memory PRIVATE hub_core)
