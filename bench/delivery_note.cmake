# delivery note: a 10-line order through the real LibreOffice Calc
add_executable(bench_delivery_note ${CMAKE_CURRENT_LIST_DIR}/bench_delivery_note.cpp)
target_compile_definitions(bench_delivery_note PRIVATE OD_DELIVERY_NOTE_TEMPLATE="${OD_DESK_RUNTIME_DIR}/出货单.xls")
target_link_libraries(bench_delivery_note PRIVATE desk_orders benchmark::benchmark)

# batch work: 100 waybills to one PDF, 20 delivery notes with one LibreOffice
add_executable(bench_batch_work ${CMAKE_CURRENT_LIST_DIR}/bench_batch_work.cpp)
target_compile_definitions(bench_batch_work PRIVATE OD_DELIVERY_NOTE_TEMPLATE="${OD_DESK_RUNTIME_DIR}/出货单.xls")
target_link_libraries(bench_batch_work PRIVATE desk_orders waybill_pdf_capture benchmark::benchmark)
