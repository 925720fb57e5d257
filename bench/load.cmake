# The load tool: a whole shop's traffic against a hub in a process of its
# own; needs the test MariaDB. scripts/test runs its --short form.
add_executable(bench_load bench_load.cpp)
target_link_libraries(bench_load PRIVATE hub_test_harness reliability_support)
