# order detail window, order actions and parcel tracking
target_sources(desk_orders PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/batch_confirm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/batch_results_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/courier_code_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/courier_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/detail_button_states.cpp
  ${CMAKE_CURRENT_LIST_DIR}/order_batch_actions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/order_detail.cpp
  ${CMAKE_CURRENT_LIST_DIR}/order_detail_launcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/order_detail_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/order_documents.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sent_changes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tracking_reply.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tracking_service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tracking_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widget_placing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xml_element_text.cpp)

# The courier list beside the desk, read at every opening of the detail window.
configure_file(${CMAKE_CURRENT_LIST_DIR}/spling.xml ${OD_DESK_RUNTIME_DIR}/spling.xml COPYONLY)
