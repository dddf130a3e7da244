# The resource script of kestrel.exe from the build settings: KES_HOST_RESOURCES names it. The
# version shown in Explorer is the client's own (KES_APP_VERSION), the one it compares too.
set(KES_RC_DIR ${CMAKE_CURRENT_LIST_DIR})
string(REGEX MATCHALL "[0-9]+" _parts "${KES_APP_VERSION}")
list(LENGTH _parts _count)
while(_count LESS 4)
  list(APPEND _parts 0)
  math(EXPR _count "${_count} + 1")
endwhile()
list(SUBLIST _parts 0 4 _parts)
list(JOIN _parts "," KES_RC_VERSION_NUMBERS)
set(KES_HOST_RESOURCES ${CMAKE_BINARY_DIR}/host/kestrel.rc CACHE INTERNAL "kestrel.exe's resource script")
configure_file(${CMAKE_CURRENT_LIST_DIR}/kestrel.rc.in ${KES_HOST_RESOURCES} @ONLY)
set_source_files_properties(${KES_HOST_RESOURCES} PROPERTIES
  OBJECT_DEPENDS "${KES_RC_DIR}/kestrel.ico;${KES_RC_DIR}/kestrel.manifest")
