# vt_kernel_<b>, what both builds call: files by handle, tick count, current directory,
# memory figures, private profiles (WIN.INI in both builds, VITR.INI in the 16-bit one) and
# wsprintfA (the titles' score in both).
list(APPEND VT_KERNEL_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/kernel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/profile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/profilecache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/profilelines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/profilesave.cpp
  ${CMAKE_CURRENT_LIST_DIR}/profilesync.cpp
  ${CMAKE_CURRENT_LIST_DIR}/profiletext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wsprintf.cpp)
