# The session dispatcher target drives the hub's logic itself.
target_link_libraries(fuzz_hub_dispatcher PRIVATE hub_core)
