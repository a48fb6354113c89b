# Driver for bench/save: saves a synthetic million-line listing and times it
# against cp of a file of the same size.
add_executable(save_bench "${CMAKE_CURRENT_LIST_DIR}/save_bench.cpp")
target_link_libraries(save_bench PRIVATE ramulet_app)
