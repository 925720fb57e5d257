find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)
add_executable(bench_cipher bench_cipher.cpp)
target_link_libraries(bench_cipher PRIVATE protocol OpenSSL::Crypto benchmark::benchmark)
