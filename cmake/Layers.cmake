# The rooms of src/ from the bottom up: folder, rank, libraries (comma-separated). A room may use rooms of a lower
# rank only; rooms of the same rank do not know each other. Both checks below read this table:
#  - kv_check_layer_links() (configure time): no library links a library of a room above its own
#    or beside it;
#  - run as a script (the CTest test "layers"), every #include "…" of src/ names a header of its own
#    room or of a room below.
set(KV_ROOMS
  "platform/core|0|kv_platform_core"
  "platform/ui|1|kv_platform_ui"
  "geodesy|1|kv_geodesy"
  "points|2|kv_points"
  "services|2|kv_services"
  "map/formats|2|kv_map_formats"
  "map/engine|3|kv_map_engine"
  "tasks|4|kv_tasks"
  "map/window|4|kv_map_window"
  "assessment|5|kv_results,kv_burst,kv_burst_ui,kv_assessment"
  "settings|5|kv_settings"
  "app|6|kv_app,Kelvora")

# _kv_room_of(<folder relative to src> <out-room> <out-rank>): the room holding a folder (the
# longest room folder it lies in), empty when none.
function(_kv_room_of dir out_room out_rank)
  set(_best "")
  set(_rank "")
  foreach(_r ${KV_ROOMS})
    string(REGEX REPLACE "[|,]" ";" _f "${_r}")
    list(GET _f 0 _folder)
    list(GET _f 1 _n)
    if(dir STREQUAL _folder OR dir MATCHES "^${_folder}/")
      string(LENGTH "${_folder}" _len)
      string(LENGTH "${_best}" _blen)
      if(_len GREATER _blen)
        set(_best "${_folder}")
        set(_rank "${_n}")
      endif()
    endif()
  endforeach()
  set(${out_room} "${_best}" PARENT_SCOPE)
  set(${out_rank} "${_rank}" PARENT_SCOPE)
endfunction()

# Fails the configuration when a library of a room links one of a room not below it.
function(kv_check_layer_links)
  foreach(_r ${KV_ROOMS})
    string(REGEX REPLACE "[|,]" ";" _f "${_r}")
    list(GET _f 0 _room)
    list(GET _f 1 _rank)
    list(SUBLIST _f 2 -1 _libs)
    foreach(_lib ${_libs})
      set(_rank_of_${_lib} ${_rank})
      set(_room_of_${_lib} ${_room})
    endforeach()
  endforeach()
  foreach(_r ${KV_ROOMS})
    string(REGEX REPLACE "[|,]" ";" _f "${_r}")
    list(SUBLIST _f 2 -1 _libs)
    foreach(_lib ${_libs})
      if(NOT TARGET ${_lib})
        message(FATAL_ERROR "Layers: the room table names ${_lib}, which no folder builds")
      endif()
      get_target_property(_deps ${_lib} LINK_LIBRARIES)
      if(NOT _deps)
        continue()
      endif()
      foreach(_d ${_deps})
        if(DEFINED _rank_of_${_d} AND NOT _room_of_${_d} STREQUAL _room_of_${_lib})
          if(NOT _rank_of_${_d} LESS _rank_of_${_lib})
            message(FATAL_ERROR "Layers: ${_lib} (${_room_of_${_lib}}) links ${_d} (${_room_of_${_d}}), "
                                "a room that is not below it")
          endif()
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()

# As a script: cmake -DKV_SRC=<src folder> -P Layers.cmake
if(CMAKE_SCRIPT_MODE_FILE AND CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT KV_SRC)
    message(FATAL_ERROR "Layers: give -DKV_SRC=<src folder>")
  endif()
  file(GLOB_RECURSE _files RELATIVE "${KV_SRC}" "${KV_SRC}/*.h" "${KV_SRC}/*.cpp" "${KV_SRC}/*.inc")
  # which room each header name lives in
  foreach(_file ${_files})
    get_filename_component(_name "${_file}" NAME)
    get_filename_component(_dir "${_file}" DIRECTORY)
    _kv_room_of("${_dir}" _room _rank)
    set(_header_room_${_name} "${_room}")
    set(_header_rank_${_name} "${_rank}")
  endforeach()
  set(_faults "")
  foreach(_file ${_files})
    get_filename_component(_dir "${_file}" DIRECTORY)
    _kv_room_of("${_dir}" _room _rank)
    if(_room STREQUAL "")
      string(APPEND _faults "\n  ${_file}: in no room of the table")
      continue()
    endif()
    file(STRINGS "${KV_SRC}/${_file}" _lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(_line ${_lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" _inc "${_line}")
      get_filename_component(_name "${_inc}" NAME)
      if(NOT DEFINED _header_room_${_name})
        continue()   # generated (moc) or outside src
      endif()
      set(_other "${_header_room_${_name}}")
      if(NOT _other STREQUAL _room AND NOT _header_rank_${_name} LESS _rank)
        string(APPEND _faults "\n  ${_file} (${_room}) includes ${_inc} (${_other})")
      endif()
    endforeach()
  endforeach()
  if(_faults)
    message(FATAL_ERROR "Includes from a room into one that is not below it:${_faults}")
  endif()
  list(LENGTH _files _count)
  message(STATUS "Layers: ${_count} files, every include points down")
endif()
