# kv_library(<name> <dir> DEPS ...): one static library per source folder, sources taken from
# the folder itself so that adding a module needs no edit here.
function(kv_library name)
  cmake_parse_arguments(KV "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${KV_DEPS})
endfunction()

# kv_tests(<prefix> DEPS ...): every tst_*.cpp of the folder becomes one Qt Test executable,
# registered with CTest, run offscreen with HOME and TMPDIR pointing at its own scratch folders, on
# a full-HD screen (Qt's own offscreen screen, 800 × 600, is lower than a window's design size).
function(kv_tests prefix)
  cmake_parse_arguments(KV "" "" "DEPS;EXTRA" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  foreach(_t ${_tests})
    get_filename_component(_n ${_t} NAME_WE)
    set(_exe ${prefix}_${_n})
    add_executable(${_exe} ${_t} ${KV_EXTRA})
    target_link_libraries(${_exe} PRIVATE kv_testsupport ${KV_DEPS} Qt6::Test)
    set(_home ${CMAKE_CURRENT_BINARY_DIR}/scratch/${_exe}/home)
    set(_tmp ${CMAKE_CURRENT_BINARY_DIR}/scratch/${_exe}/tmp)
    file(MAKE_DIRECTORY ${_home} ${_tmp})
    add_test(NAME ${_exe} COMMAND ${_exe})
    set(_sanenv "")
    if(SANITIZE STREQUAL "address")
      set(_sanenv ";LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan-system.supp;UBSAN_OPTIONS=print_stacktrace=1")
    elseif(SANITIZE STREQUAL "thread")
      set(_sanenv ";TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/tsan-qt.supp")
    endif()
    set_tests_properties(${_exe} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_SOURCE_DIR}/tests/fixtures/screens/screen-1920x1080.json;HOME=${_home};TMPDIR=${_tmp};XDG_CONFIG_HOME=${_home}/.config;XDG_CACHE_HOME=${_home}/.cache;XDG_DATA_HOME=${_home}/.local/share;LC_ALL=C.UTF-8${_sanenv}"
      TIMEOUT 600)
  endforeach()
endfunction()

# kv_proj: PROJ (Debian's libproj-dev), the independent oracle of the geodesy tests and the floor
# of the geodesy benchmark. Found once, through its CMake package or else pkg-config.
function(kv_find_proj)
  if(TARGET kv_proj)
    return()
  endif()
  find_package(PROJ CONFIG QUIET)
  add_library(kv_proj INTERFACE IMPORTED GLOBAL)
  if(PROJ_FOUND)
    target_link_libraries(kv_proj INTERFACE PROJ::proj)
  else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(KV_PROJ REQUIRED IMPORTED_TARGET GLOBAL proj)
    target_link_libraries(kv_proj INTERFACE PkgConfig::KV_PROJ)
  endif()
endfunction()
