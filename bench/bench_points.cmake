# the points database: every change rewrites "points.json"
target_link_libraries(${_n} PRIVATE kv_points)
