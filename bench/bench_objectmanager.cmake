# export and import of 10 000 objects through the object manager window against the bare format call
target_link_libraries(${_n} PRIVATE kv_map_window Qt6::Widgets)
