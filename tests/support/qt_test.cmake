# od_add_qt_test(<target> [TIMEOUT <seconds>] [ENVIRONMENT <VAR=value>...])
# Registers a QtTest program with ctest as one test per test function,
# named "<target>.<function>", under the offscreen platform. The functions
# are listed after each build ("<program> -functions"), as
# gtest_discover_tests does for GoogleTest programs.
set(OD_QT_TEST_DISCOVERY ${CMAKE_CURRENT_LIST_DIR}/qt_test_discovery.cmake)

function(od_add_qt_test target)
  cmake_parse_arguments(arg "" "TIMEOUT" "ENVIRONMENT" ${ARGN})
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 120)
  endif()
  set(environment QT_QPA_PLATFORM=offscreen ${arg_ENVIRONMENT})
  set(listed ${CMAKE_CURRENT_BINARY_DIR}/${target}_qt_tests.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_qt_include.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DTARGET=${target} -DEXECUTABLE=$<TARGET_FILE:${target}> -DOUT=${listed}
            "-DENVIRONMENT=${environment}" -DTIMEOUT=${arg_TIMEOUT} -P ${OD_QT_TEST_DISCOVERY}
    BYPRODUCTS ${listed}
    VERBATIM)
  # Before the first build there is nothing to list: one test says so.
  file(WRITE ${include_file}
    "if(EXISTS \"${listed}\")\n  include(\"${listed}\")\nelse()\n  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
