#pragma once
// "导出列表": the save dialog, then the list as shown written as .xls (the
// spreadsheet engine) or as CSV, by the type the agent chose.
#include <QString>

#include "desk/orders/list_table.h"

class QWidget;

namespace desk {

class MessageBoxes;

// "导出列表失败" when nothing could be written; a list too long for an
// .xls sheet is refused with a word about CSV.
void exportOrderList(const ListTable& table, QWidget* parent, QString& lastFolder, MessageBoxes& boxes,
                     const SpreadsheetEngineFactory& makeEngine = {});

}  // namespace desk
