target_link_libraries(${_n} PRIVATE kv_app)
