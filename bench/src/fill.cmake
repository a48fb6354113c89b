# Driver for bench/fill: lists the benchmark tree through the real main
# window, against find(1), with the UI thread's longest stall, peak memory
# and a resize after the fill.
add_executable(fill_bench "${CMAKE_CURRENT_LIST_DIR}/fill_bench.cpp")
target_link_libraries(fill_bench PRIVATE ramulet_app Qt6::Test)
