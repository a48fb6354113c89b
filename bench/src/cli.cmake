# Driver for bench/walk's command-line step: times ramulet-print against find(1).
add_executable(cli_bench "${CMAKE_CURRENT_LIST_DIR}/cli_bench.cpp")
target_link_libraries(cli_bench PRIVATE listing)
set_target_properties(cli_bench PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
