# tests of electronic waybills, scan to ship, the courier's sheet, pick lists
function(od_shipping_test name)
  add_executable(${name} ${name}.cpp)
  target_link_libraries(${name} PRIVATE detail_test_support waybill_pdf_capture waybill_standin_support Qt6::Test)
  od_add_qt_test(${name})
endfunction()
# The window over the stand-in: numbers, one print job read back, orders shipped.
od_shipping_test(electronic_waybill_test)
od_shipping_test(scan_and_sheet_test)
od_shipping_test(pick_list_test)
