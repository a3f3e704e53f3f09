# vt_userui_<b>: menus, accelerators, dialogs from templates, message boxes, resources, and
# the test hook that answers the modal boxes.
set(_vt_user_ui
  ${CMAKE_CURRENT_LIST_DIR}/resource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/accel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/msgbox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modal.cpp
)
list(APPEND VT_USER_UI_SOURCES ${_vt_user_ui})
# These include Qt, whose headers need UTF-8 narrow literals; program texts are converted
# from CP932 at the boundary.
set_source_files_properties(${_vt_user_ui} PROPERTIES COMPILE_OPTIONS "-fexec-charset=UTF-8")
