# elevation lookups over SRTM tiles beside bilinear reads of a plain grid
target_link_libraries(${_n} PRIVATE kv_services Qt6::Core)
