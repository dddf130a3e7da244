set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# wine, through a wrapper that keeps wine's lingering processes off the caller's pipes
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine_emulator.sh)
# The Qt-free builds' programs carry their runtime (they run under wine with nothing beside them).
# The Qt program instead shares the runtime DLLs with the Qt it loads: one libstdc++ in the
# process, as the channel's bytes and callbacks cross from kestrel.exe into app.dll.
if(NOT KES_QT_MINGW_PREFIX)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
endif()
# The Windows program's build: a Qt for mingw unpacked in the build tree (KES_QT_MINGW_PREFIX),
# found beside the compiler's own root. Debian's host tools (moc, rcc, qmlcachegen…) serve it.
if(KES_QT_MINGW_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH "${KES_QT_MINGW_PREFIX}")
  set(CMAKE_PREFIX_PATH "${KES_QT_MINGW_PREFIX}")
  set(QT_HOST_PATH /usr)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
endif()
