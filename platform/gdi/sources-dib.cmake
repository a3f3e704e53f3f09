# The DIB decoder: plain C++, no Qt (also built alone by tests/fuzz).
set(VT_DIB_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dib.cpp)
