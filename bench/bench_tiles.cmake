# tile cache and downloader; the loopback server comes from the test fixtures
target_link_libraries(${_n} PRIVATE kv_map_engine Qt6::Gui)
if(TARGET kv_testsupport)
  target_link_libraries(${_n} PRIVATE kv_testsupport)
else()
  target_sources(${_n} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common/TestHttpServer.cpp)
  target_include_directories(${_n} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
endif()
