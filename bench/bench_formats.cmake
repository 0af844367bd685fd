# exchange formats of user objects against plain JSON, XML and text writing/reading of the same data
target_link_libraries(${_n} PRIVATE kv_map_window)
