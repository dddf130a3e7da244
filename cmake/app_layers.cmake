# kes_app_layer(<target> NAME <text> OWN <room>... SEES <room>...): building <target> first checks
# that its files (and their own headers) include from app/ only the rooms it SEES
# (cmake/layer_check.cmake), so an include against the arrows fails the build before any compile.
function(kes_app_layer target)
  cmake_parse_arguments(PARSE_ARGV 1 L "" "NAME" "OWN;SEES")
  get_target_property(sources ${target} SOURCES)
  file(RELATIVE_PATH dir "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  set(files)
  set(depends)
  foreach(s IN LISTS sources)
    if(NOT s MATCHES "\\.(cpp|h)$" OR IS_ABSOLUTE "${s}")
      continue()
    endif()
    list(APPEND files "${dir}/${s}")
    list(APPEND depends "${CMAKE_CURRENT_SOURCE_DIR}/${s}")
    string(REGEX REPLACE "\\.cpp$" ".h" header "${s}")
    if(NOT header STREQUAL s AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${header}")
      list(APPEND files "${dir}/${header}")
      list(APPEND depends "${CMAKE_CURRENT_SOURCE_DIR}/${header}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES files)
  list(JOIN files "|" files)
  list(JOIN L_OWN "|" own)
  list(JOIN L_SEES "|" sees)
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}.layer_checked")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} "-DROOT=${CMAKE_SOURCE_DIR}" "-DFILES=${files}" "-DOWN=${own}" "-DSEES=${sees}"
      "-DNAME=${L_NAME}" "-DSTAMP=${stamp}" -P "${CMAKE_SOURCE_DIR}/cmake/layer_check.cmake"
    DEPENDS ${depends} "${CMAKE_SOURCE_DIR}/cmake/layer_check.cmake"
    COMMENT "Checking the includes of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${stamp}")
endfunction()
