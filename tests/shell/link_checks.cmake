# cmake -DBUILD=<dir> -DTARGETS=<a,b,...> -DPROGRAMS=<a,b,...> -P link_checks.cmake
# Builds the link checks' targets; each program so linked must then run and give its version.
string(REPLACE "," ";" targets "${TARGETS}")
string(REPLACE "," ";" programs "${PROGRAMS}")
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target ${targets} RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "A link check does not link (above: the library and what it misses).")
endif()
foreach(program ${programs})
  execute_process(COMMAND ${program} --version RESULT_VARIABLE ran OUTPUT_VARIABLE out)
  if(NOT ran EQUAL 0 OR NOT out MATCHES "[0-9]+\\.[0-9]+")
    message(FATAL_ERROR "${program} --version: status ${ran}, output '${out}'")
  endif()
endforeach()
