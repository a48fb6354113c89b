# Driver for bench/walk: times the listing engine against find(1).
add_executable(walk_bench "${CMAKE_CURRENT_LIST_DIR}/walk_bench.cpp")
target_link_libraries(walk_bench PRIVATE listing)
set_target_properties(walk_bench PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
