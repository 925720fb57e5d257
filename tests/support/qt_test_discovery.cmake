# Writes the ctest entries of one QtTest program, one per test function.
# -DTARGET= -DEXECUTABLE= -DOUT= -DENVIRONMENT= (list) -DTIMEOUT=
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ENVIRONMENT} ${EXECUTABLE} -functions
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "${EXECUTABLE} -functions failed (${result}):\n${errors}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(entries "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)\\(\\)$")
    set(function ${CMAKE_MATCH_1})
    string(APPEND entries
      "add_test([==[${TARGET}.${function}]==] [==[${EXECUTABLE}]==] [==[${function}]==])\n"
      "set_tests_properties([==[${TARGET}.${function}]==] PROPERTIES\n"
      "  ENVIRONMENT [==[${ENVIRONMENT}]==] TIMEOUT ${TIMEOUT}\n"
      # Only initTestCase and cleanupTestCase passed: every row was skipped.
      "  SKIP_REGULAR_EXPRESSION [==[Totals: [0-2] passed, 0 failed, [1-9]]==])\n")
  endif()
endforeach()
if(entries STREQUAL "")
  message(FATAL_ERROR "${EXECUTABLE} -functions listed no test function")
endif()
file(WRITE ${OUT} "${entries}")
