# reading the JSON data files against nlohmann's own parser
target_link_libraries(${_n} PRIVATE kv_platform_core)
