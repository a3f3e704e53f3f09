# vt_gdi_<b>: device contexts, device bitmaps, block transfers.
set(_vt_gdi_core
  ${CMAKE_CURRENT_LIST_DIR}/dc.cpp
)
list(APPEND VT_GDI_CORE_SOURCES ${_vt_gdi_core})
# Includes Qt, whose headers need UTF-8 narrow literals.
set_source_files_properties(${_vt_gdi_core} PROPERTIES COMPILE_OPTIONS "-fexec-charset=UTF-8")
