# Driver for bench/share: one pass of the listing engine, or of find(1), over
# the slow share stand-in (tools/slowfs).
add_executable(share_bench "${CMAKE_CURRENT_LIST_DIR}/share_bench.cpp")
target_link_libraries(share_bench PRIVATE listing)
set_target_properties(share_bench PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
