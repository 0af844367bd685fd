# tile reads from an MBTiles file beside a bare prepared query over the same file
target_link_libraries(${_n} PRIVATE kv_map_engine Qt6::Sql Qt6::Gui)
