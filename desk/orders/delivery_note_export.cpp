#include "desk/orders/delivery_note_export.h"

#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>

#include "desk/core/message_boxes.h"
#include "desk/orders/export_dialogs.h"
#include "desk/orders/spreadsheet_calc_engine.h"

namespace desk {

namespace {

QString askTargetPath(const DeliveryNote& note, QWidget* parent, const QString& lastFolder) {
  QFileDialog dialog(parent, "另存为");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter("EXCEL文件 (*.xls)");
  dialog.setDefaultSuffix("xls");
  dialog.setDirectory(startFolder(lastFolder));
  dialog.selectFile(proposedDeliveryNoteFileName(note));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

QString askFolder(QWidget* parent, const QString& lastFolder) {
  QFileDialog dialog(parent, "选择保存出货单的文件夹");
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setDirectory(startFolder(lastFolder));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

}  // namespace

void exportDeliveryNotes(std::vector<BatchNoteOrder> orders, QWidget* parent, QString& lastFolder,
                         GoodsSource& goods, MessageBoxes& boxes, const DeliveryNoteSetup& setup) {
  if (orders.empty()) return;
  if (!setup.makeEngine && tellIfNoLibreOffice(boxes, parent)) return;
  const QString folder = askFolder(parent, lastFolder);
  if (folder.isEmpty()) return;
  lastFolder = QFileInfo(folder).absoluteFilePath();

  DeliveryNoteWriter writer(setup.makeEngine, setup.templatePath);
  DeliveryNoteBatch batch(std::move(orders), folder, goods, writer);
  QProgressDialog progress(QStringLiteral("正在保存出货单…"), QStringLiteral("取消"), 0, batch.total(), parent);
  progress.setWindowTitle(QStringLiteral("批量出货单"));
  // No detail window may open while its goods requests are out.
  progress.setWindowModality(Qt::ApplicationModal);
  progress.setMinimumDuration(0);
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  QObject::connect(&batch, &DeliveryNoteBatch::progressed, &progress, [&progress](int done, int total) {
    progress.setLabelText(QStringLiteral("正在保存出货单… %1/%2").arg(done).arg(total));
    progress.setValue(done);
  });
  QObject::connect(&progress, &QProgressDialog::canceled, &batch, &DeliveryNoteBatch::cancel);
  QEventLoop loop;
  QObject::connect(&batch, &DeliveryNoteBatch::finished, &loop, &QEventLoop::quit);
  progress.setValue(0);
  batch.start();
  if (!batch.isFinished()) loop.exec();
  progress.close();

  if (batch.linkRefused()) boxes.inform(parent, kCommFailedText);
  if (!batch.failed().isEmpty())
    boxes.inform(parent, QStringLiteral("以下出货单未能保存：\n") + batch.failed().join(u'\n'));
}

void exportDeliveryNote(const DeliveryNote& note, QWidget* parent, QString& lastFolder,
                        const DeliveryNoteSetup& setup) {
  QtMessageBoxes boxes;
  if (!setup.makeEngine && tellIfNoLibreOffice(boxes, parent)) return;
  const QString target = askTargetPath(note, parent, lastFolder);
  if (target.isEmpty()) return;
  lastFolder = QFileInfo(target).absolutePath();

  BusyCursor busy;
  std::unique_ptr<SpreadsheetEngine> engine =
      setup.makeEngine ? setup.makeEngine() : std::make_unique<CalcSpreadsheetEngine>();
  if (engine) writeDeliveryNote(note, target, *engine, setup.templatePath);
}

}  // namespace desk
