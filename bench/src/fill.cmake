# Driver for bench/fill: lists the benchmark tree into the editor through the
# background feed, against find(1), with the UI thread's longest stall, peak
# memory and a resize after the fill.
get_filename_component(fill_bench_app_dir "${CMAKE_CURRENT_LIST_DIR}/../../src/app" ABSOLUTE)
add_executable(fill_bench
  "${CMAKE_CURRENT_LIST_DIR}/fill_bench.cpp"
  "${fill_bench_app_dir}/ListingJob.cpp"
  "${fill_bench_app_dir}/ListingFeed.cpp"
  "${fill_bench_app_dir}/EditorAppend.cpp")
target_include_directories(fill_bench PRIVATE "${fill_bench_app_dir}" "${QSCINTILLA_INCLUDE_DIR}")
target_link_libraries(fill_bench PRIVATE listing Qt6::Widgets ${QSCINTILLA_LIBRARY})
