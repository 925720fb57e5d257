#pragma once
// "导出列表": the save dialog, then the list as shown written as .xls (the
// spreadsheet engine) or as CSV, by the type the agent chose.
#include <QString>

#include "desk/orders/list_table.h"

class QWidget;

namespace desk {

class MessageBoxes;

// Which rows the table holds, so the dialog can say it.
enum class ListScope { Selected, All };

// "导出列表失败" when nothing could be written; a list too long for an
// .xls sheet is refused with a word about CSV.
void exportOrderList(const ListTable& table, ListScope scope, QWidget* parent, QString& lastFolder,
                     MessageBoxes& boxes, const SpreadsheetEngineFactory& makeEngine = {});

// The dialog's title: "导出列表（选中的 3 个订单）" or "导出列表（全部 120 个订单）".
QString exportTitle(ListScope scope, qsizetype rows);

}  // namespace desk
