# The 16-bit kernel: private profiles, wsprintfA, the local heap, mode flags, free figures.
list(APPEND VT_KERNEL_16_SOURCES profile.cpp wsprintf.cpp localheap.cpp sysinfo16.cpp)
