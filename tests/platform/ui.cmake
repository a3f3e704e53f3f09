# Tests of menus, accelerators, dialogs, message boxes, the file chooser, drag and drop and
# the interface's fonts.
# ui_resources.cpp keeps the program's code page (no Qt in it); the others include Qt.
set_source_files_properties(
  ${CMAKE_CURRENT_LIST_DIR}/ui_resource_test.cpp ${CMAKE_CURRENT_LIST_DIR}/ui_menu_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_accel_test.cpp ${CMAKE_CURRENT_LIST_DIR}/ui_dialog_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_msgbox_test.cpp ${CMAKE_CURRENT_LIST_DIR}/ui_modal_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_filedlg_test.cpp ${CMAKE_CURRENT_LIST_DIR}/ui_drop_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_language_test.cpp ${CMAKE_CURRENT_LIST_DIR}/ui_catalogue_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_fonts_test.cpp
  PROPERTIES COMPILE_OPTIONS "-fexec-charset=UTF-8")
foreach(b ${VT_BUILDS})
  vt_test(NAME platform_ui BUILD ${b} LABEL platform
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_resources.cpp
            ${CMAKE_CURRENT_LIST_DIR}/ui_resource_test.cpp ${CMAKE_CURRENT_LIST_DIR}/ui_menu_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/ui_accel_test.cpp ${CMAKE_CURRENT_LIST_DIR}/ui_dialog_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/ui_msgbox_test.cpp ${CMAKE_CURRENT_LIST_DIR}/ui_modal_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/ui_filedlg_test.cpp ${CMAKE_CURRENT_LIST_DIR}/ui_drop_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/ui_language_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/ui_catalogue_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/ui_fonts_test.cpp
    LIBS vt_testqt_${b} Qt6::Test)
  vt_link_platform(test_platform_ui_${b} ${b})
endforeach()
