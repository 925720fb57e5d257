target_sources(desk_orders PRIVATE placeholder.cpp)
