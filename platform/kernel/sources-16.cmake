# Calls only the 16-bit build makes: the local heap, the mode flags and the free figures of
# the 16-bit kernel (compiled into both builds' kernel, called by the 16-bit program only).
list(APPEND VT_KERNEL_16_SOURCES localheap.cpp sysinfo16.cpp)
