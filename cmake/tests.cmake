# vt_test(NAME <name> BUILD <32|16> LABEL <label> SOURCES ... LIBS ... [ENV ...])
# A GoogleTest executable whose cases are registered one by one with CTest, labelled by
# the folder they test. Every case runs with a fresh VT_HOME. This file is read only when the
# tests are built (VT_TESTS), so GoogleTest is needed only then.
include(GoogleTest)
# Tests run in the default interface language whatever the developer's locale (for CTest's
# ENVIRONMENT_MODIFICATION; vt_test's tests get the same below).
set(VT_DEFAULT_LANGUAGE_ENV "LANGUAGE=unset:;LC_ALL=unset:;LC_MESSAGES=unset:;LANG=set:C.UTF-8")
find_package(GTest REQUIRED)
function(vt_test)
  cmake_parse_arguments(T "" "NAME;BUILD;LABEL" "SOURCES;LIBS;ENV" ${ARGN})
  set(target test_${T_NAME}_${T_BUILD})
  add_executable(${target} ${T_SOURCES})
  vt_target(${target} ${T_BUILD})
  target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # The test runs (and is listed) under `cmake -E env`, so every variable reaches it; the
  # interface language is the default one whatever the developer's locale.
  set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR
    ${CMAKE_COMMAND} -E env --unset=LANGUAGE --unset=LC_ALL --unset=LC_MESSAGES LANG=C.UTF-8
    QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy ${T_ENV})
  gtest_discover_tests(${target}
    TEST_PREFIX "${T_BUILD}/${T_NAME}/"
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${T_LABEL}")
endfunction()
