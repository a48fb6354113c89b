# Driver for bench/save: saves a synthetic million-line listing and times it
# against cp of a file of the same size.
get_filename_component(save_bench_app_dir "${CMAKE_CURRENT_LIST_DIR}/../../src/app" ABSOLUTE)
add_executable(save_bench
  "${CMAKE_CURRENT_LIST_DIR}/save_bench.cpp"
  "${save_bench_app_dir}/ListingSaver.cpp")
target_include_directories(save_bench PRIVATE "${save_bench_app_dir}" "${QSCINTILLA_INCLUDE_DIR}")
target_link_libraries(save_bench PRIVATE Qt6::Widgets ${QSCINTILLA_LIBRARY})
