# delivery note: the cell map, and notes filled by the real LibreOffice Calc
# read back with xlrd (python3-xlrd)
set(OD_DN_TEST_DEFINITIONS OD_DELIVERY_NOTE_TEMPLATE="${OD_DESK_RUNTIME_DIR}/出货单.xls")

add_executable(delivery_note_cells_test ${CMAKE_CURRENT_LIST_DIR}/delivery_note_cells_test.cpp)
target_link_libraries(delivery_note_cells_test PRIVATE desk_orders GTest::gtest_main)
gtest_discover_tests(delivery_note_cells_test)

add_executable(delivery_note_calc_test ${CMAKE_CURRENT_LIST_DIR}/delivery_note_calc_test.cpp)
target_compile_definitions(delivery_note_calc_test PRIVATE ${OD_DN_TEST_DEFINITIONS})
target_link_libraries(delivery_note_calc_test PRIVATE desk_orders delivery_note_test_support waybill_pdf_capture GTest::gtest)
gtest_discover_tests(delivery_note_calc_test PROPERTIES TIMEOUT 120)

add_executable(delivery_note_export_test ${CMAKE_CURRENT_LIST_DIR}/delivery_note_export_test.cpp)
target_compile_definitions(delivery_note_export_test PRIVATE ${OD_DN_TEST_DEFINITIONS})
target_link_libraries(delivery_note_export_test PRIVATE desk_orders delivery_note_test_support Qt6::Test)
od_add_qt_test(delivery_note_export_test)

add_executable(delivery_note_batch_test ${CMAKE_CURRENT_LIST_DIR}/delivery_note_batch_test.cpp)
target_compile_definitions(delivery_note_batch_test PRIVATE ${OD_DN_TEST_DEFINITIONS})
target_link_libraries(delivery_note_batch_test PRIVATE desk_orders delivery_note_test_support Qt6::Test)
od_add_qt_test(delivery_note_batch_test)

add_executable(list_export_test ${CMAKE_CURRENT_LIST_DIR}/list_export_test.cpp)
target_compile_definitions(list_export_test PRIVATE ${OD_DN_TEST_DEFINITIONS})
target_link_libraries(list_export_test PRIVATE desk_orders delivery_note_test_support Qt6::Test)
od_add_qt_test(list_export_test)

# Through the real detail window with the desk's own actions, which look for
# the template beside the running program.
if(TARGET detail_test_support)
  configure_file(${PROJECT_SOURCE_DIR}/desk/orders/templates/出货单.xls ${CMAKE_CURRENT_BINARY_DIR}/出货单.xls COPYONLY)
  add_executable(delivery_note_window_test ${CMAKE_CURRENT_LIST_DIR}/delivery_note_window_test.cpp)
  target_link_libraries(delivery_note_window_test PRIVATE detail_test_support delivery_note_test_support Qt6::Test)
  od_add_qt_test(delivery_note_window_test)
endif()

# Batch work in the whole desk, against a hub peer on a real link.
if(TARGET detail_test_support)
  od_detail_window_test(batch_end_to_end_test)
  target_link_libraries(batch_end_to_end_test PRIVATE delivery_note_test_support waybill_pdf_capture)
  target_compile_definitions(batch_end_to_end_test PRIVATE ${OD_DN_TEST_DEFINITIONS})
endif()
