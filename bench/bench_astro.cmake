# sun and moon positions (local series, no network) beside plain low-precision series
target_link_libraries(${_n} PRIVATE kv_map_window Qt6::Core)
