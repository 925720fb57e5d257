# delivery note ("出货单"), one or a batch, and the list export, with their
# LibreOffice Calc engine
target_sources(desk_orders PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/delivery_note.cpp
  ${CMAKE_CURRENT_LIST_DIR}/delivery_note_batch.cpp ${CMAKE_CURRENT_LIST_DIR}/delivery_note_batch.h
  ${CMAKE_CURRENT_LIST_DIR}/delivery_note_export.cpp ${CMAKE_CURRENT_LIST_DIR}/delivery_note_export.h
  ${CMAKE_CURRENT_LIST_DIR}/delivery_note_writer.cpp ${CMAKE_CURRENT_LIST_DIR}/delivery_note_writer.h
  ${CMAKE_CURRENT_LIST_DIR}/export_dialogs.cpp ${CMAKE_CURRENT_LIST_DIR}/export_dialogs.h
  ${CMAKE_CURRENT_LIST_DIR}/goods_source.h
  ${CMAKE_CURRENT_LIST_DIR}/list_export.cpp ${CMAKE_CURRENT_LIST_DIR}/list_export.h
  ${CMAKE_CURRENT_LIST_DIR}/list_table.cpp ${CMAKE_CURRENT_LIST_DIR}/list_table.h
  ${CMAKE_CURRENT_LIST_DIR}/spreadsheet_calc_engine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/calc_process.h
  $<IF:$<BOOL:${WIN32}>,${CMAKE_CURRENT_LIST_DIR}/calc_process_windows.cpp,${CMAKE_CURRENT_LIST_DIR}/calc_process_posix.cpp>
  ${CMAKE_CURRENT_LIST_DIR}/spreadsheet_calc_fonts.cpp
  ${CMAKE_CURRENT_BINARY_DIR}/spreadsheet_calc_helper_script.cpp)

# The UNO helper travels inside the program as a string.
set(OD_CALC_HELPER ${CMAKE_CURRENT_LIST_DIR}/spreadsheet_calc_helper.py)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${OD_CALC_HELPER})
file(READ ${OD_CALC_HELPER} OD_CALC_HELPER_TEXT)
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/spreadsheet_calc_helper_script.cpp
  CONTENT "// generated from spreadsheet_calc_helper.py
namespace desk {
extern const char kCalcHelperScript[];
const char kCalcHelperScript[] = R\"PYHELPER(@OD_CALC_HELPER_TEXT@)PYHELPER\";
}
" @ONLY)

# The template beside the desk; its source is templates/make_delivery_note_template.py.
configure_file(${CMAKE_CURRENT_LIST_DIR}/templates/出货单.xls ${OD_DESK_RUNTIME_DIR}/出货单.xls COPYONLY)
