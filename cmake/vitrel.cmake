# Shared settings of the two builds.
#   32: vitr32, the 32-bit build (registry settings, 32-bit integers)
#   16: vitr, the 16-bit build (VITR.INI settings, 16-bit integers)
set(VT_BUILDS 32 16)

if(VT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
add_compile_options(-Wall -Wextra -Wno-unused-parameter)

# Narrow literals are the Japanese code page, CP932, as the program expects them: a
# compiler that cannot convert them (GCC can, through iconv) cannot build the program.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS "-finput-charset=UTF-8 -fexec-charset=CP932")
check_cxx_source_compiles([=[
// The katakana HI is 0x83 0x71 in CP932 (three bytes in UTF-8).
static_assert(sizeof("ヒ") == 3 && (unsigned char)"ヒ"[0] == 0x83 && "ヒ"[1] == 0x71);
int main() { return 0; }
]=] VT_CP932_LITERALS)
unset(CMAKE_REQUIRED_FLAGS)
if(NOT VT_CP932_LITERALS)
  message(FATAL_ERROR "The C++ compiler (${CMAKE_CXX_COMPILER_ID}) cannot write string "
    "literals in the CP932 code page (-fexec-charset=CP932): build with GCC.")
endif()

# Applies the build's definition and include path to a target of the game or the layer.
function(vt_target target build)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE -finput-charset=UTF-8 -fexec-charset=CP932)
  if(build STREQUAL "16")
    target_compile_definitions(${target} PUBLIC VT_BUILD16=1)
  endif()
endfunction()

# Links the whole platform layer of a build into a program or a test. The layer's libraries
# are object libraries (platform/CMakeLists.txt names them in VT_PLATFORM_PARTS): their
# objects reach a target only when it names each of them itself.
function(vt_link_platform target build)
  target_link_libraries(${target} PRIVATE vt_platform_${build})
  foreach(part ${VT_PLATFORM_PARTS})
    target_link_libraries(${target} PRIVATE vt_${part}_${build})
  endforeach()
endfunction()
