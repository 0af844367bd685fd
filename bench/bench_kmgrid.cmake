# the kilometre grid over a viewport painted from a memory tile cache
target_link_libraries(${_n} PRIVATE kv_map_engine Qt6::Gui)
target_include_directories(${_n} PRIVATE ${CMAKE_SOURCE_DIR}/tests/map/engine)
if(TARGET kv_testsupport)
  target_link_libraries(${_n} PRIVATE kv_testsupport)
else()
  target_sources(${_n} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common/TestHttpServer.cpp)
  target_include_directories(${_n} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
endif()
