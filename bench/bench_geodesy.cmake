# geodesy library beside PROJ doing the same conversions
kv_find_proj()
target_link_libraries(${_n} PRIVATE kv_geodesy kv_proj)
