# Shared settings of the two builds.
#   32: vitr32, the 32-bit build (registry settings, 32-bit integers)
#   16: vitr, the 16-bit build (VITR.INI settings, 16-bit integers)
set(VT_BUILDS 32 16)

if(VT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
add_compile_options(-Wall -Wextra -Wno-unused-parameter)

# Applies the build's definition and include path to a target of the game or the layer.
# Narrow literals are the Japanese code page, as the program expects them.
function(vt_target target build)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE -finput-charset=UTF-8 -fexec-charset=CP932)
  if(build STREQUAL "16")
    target_compile_definitions(${target} PUBLIC VT_BUILD16=1)
  endif()
endfunction()

# vt_test(NAME <name> BUILD <32|16> LABEL <label> SOURCES ... LIBS ... [ENV ...])
# A GoogleTest executable whose cases are registered one by one with CTest, labelled by
# the folder they test. Every case runs with a fresh VT_HOME.
# GoogleTest is needed only when the tests are built (VT_TESTS).
if(VT_TESTS)
  include(GoogleTest)
  find_package(GTest REQUIRED)
endif()
function(vt_test)
  cmake_parse_arguments(T "" "NAME;BUILD;LABEL" "SOURCES;LIBS;ENV" ${ARGN})
  set(target test_${T_NAME}_${T_BUILD})
  add_executable(${target} ${T_SOURCES})
  vt_target(${target} ${T_BUILD})
  target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # The test runs (and is listed) under `cmake -E env`, so every variable reaches it.
  set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR
    ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy ${T_ENV})
  gtest_discover_tests(${target}
    TEST_PREFIX "${T_BUILD}/${T_NAME}/"
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${T_LABEL}")
endfunction()
