# vt_kernel_<b>: files by handle, tick count, current directory, WIN.INI, memory figures.
list(APPEND VT_KERNEL_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/kernel.cpp)
