# sun and moon positions (local series, no network) beside plain low-precision series
target_link_libraries(${_n} PRIVATE kv_services Qt6::Core)
