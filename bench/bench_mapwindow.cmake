# the map window opening from the disk cache; the loopback server and the test tiles come from the tests
target_link_libraries(${_n} PRIVATE kv_map_window Qt6::Widgets)
target_include_directories(${_n} PRIVATE ${CMAKE_SOURCE_DIR}/tests/map/engine)
if(TARGET kv_testsupport)
  target_link_libraries(${_n} PRIVATE kv_testsupport)
else()
  target_sources(${_n} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common/TestHttpServer.cpp)
  target_include_directories(${_n} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
endif()
