# vt_user_<b>: windows, classes, messages, the loop, timers, painting, metrics, texts.
set(_vt_user_core
  ${CMAKE_CURRENT_LIST_DIR}/text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/classes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/geometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wintext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/winlong.cpp
  ${CMAKE_CURRENT_LIST_DIR}/metrics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fonts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/queue.cpp
)
list(APPEND VT_USER_CORE_SOURCES ${_vt_user_core})
# Qt's headers pull in <chrono>, whose literals CP932 cannot hold: sources that include Qt
# keep UTF-8 narrow literals (the later flag wins) and convert at the boundary themselves.
set_source_files_properties(${_vt_user_core} PROPERTIES COMPILE_OPTIONS "-fexec-charset=UTF-8")
