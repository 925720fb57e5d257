# electronic waybills, scan to ship, the courier's sheet, pick lists
target_sources(desk_orders PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/courier_guess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scan_ship_session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scan_ship_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shipping_sheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shipping_sheet_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/electronic_waybill_job.cpp
  ${CMAKE_CURRENT_LIST_DIR}/electronic_waybill_launcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/electronic_waybill_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/order_shipment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pick_list.cpp)
