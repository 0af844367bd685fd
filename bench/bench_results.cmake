# the full-data file of the burst results against one atomic write of the same bytes
target_link_libraries(${_n} PRIVATE kv_results)
