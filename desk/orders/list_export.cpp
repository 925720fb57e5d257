#include "desk/orders/list_export.h"

#include <QFileDialog>
#include <QFileInfo>

#include "desk/core/message_boxes.h"
#include "desk/orders/export_dialogs.h"
#include "desk/orders/spreadsheet_calc_engine.h"

namespace desk {

namespace {

const QString kXlsFilter = QStringLiteral("EXCEL文件 (*.xls)");
const QString kCsvFilter = QStringLiteral("CSV文件 (*.csv)");

QString askTarget(QWidget* parent, const QString& lastFolder, const QString& title) {
  QFileDialog dialog(parent, title);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters({kXlsFilter, kCsvFilter});
  dialog.setDefaultSuffix(QStringLiteral("xls"));
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
    dialog.setDefaultSuffix(filter == kCsvFilter ? QStringLiteral("csv") : QStringLiteral("xls"));
  });
  dialog.setDirectory(startFolder(lastFolder));
  dialog.selectFile(QStringLiteral("订单列表"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

}  // namespace

QString exportTitle(ListScope scope, qsizetype rows) {
  return scope == ListScope::Selected ? QStringLiteral("导出列表（选中的 %1 个订单）").arg(rows)
                                      : QStringLiteral("导出列表（全部 %1 个订单）").arg(rows);
}

void exportOrderList(const ListTable& table, ListScope scope, QWidget* parent, QString& lastFolder,
                     MessageBoxes& boxes, const SpreadsheetEngineFactory& makeEngine) {
  const QString target = askTarget(parent, lastFolder, exportTitle(scope, table.rows.size()));
  if (target.isEmpty()) return;
  lastFolder = QFileInfo(target).absolutePath();

  const bool csv = QFileInfo(target).suffix().compare(QStringLiteral("csv"), Qt::CaseInsensitive) == 0;
  if (!csv && table.rows.size() + 1 > kXlsMaxRows)
    return boxes.inform(parent, QStringLiteral("列表超过%1行，EXCEL文件存不下，请导出为CSV文件").arg(kXlsMaxRows - 1));
  if (!csv && !makeEngine && tellIfNoLibreOffice(boxes, parent)) return;
  bool written = false;
  {
    BusyCursor busy;
    if (csv) {
      written = writeCsv(table, target);
    } else {
      std::unique_ptr<SpreadsheetEngine> engine = makeEngine ? makeEngine() : std::make_unique<CalcSpreadsheetEngine>();
      written = engine && writeXls(table, target, *engine);
    }
  }
  if (!written) boxes.inform(parent, QStringLiteral("导出列表失败"));
}

}  // namespace desk
