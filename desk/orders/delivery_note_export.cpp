#include "desk/orders/delivery_note_export.h"

#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>

#include "desk/core/message_boxes.h"
#include "desk/orders/export_dialogs.h"
#include "desk/orders/spreadsheet_calc_engine.h"
#include "desk/waybills/sender_profile.h"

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

DeliveryNoteShop shopOf(const DeliveryNoteSetup& setup) {
  return setup.shop ? *setup.shop : DeliveryNoteShop::from(DeskConfig::forFile(DeskConfig::defaultFile()));
}

}  // namespace

DeliveryNoteShop DeliveryNoteShop::from(const DeskConfig& config) {
  const SenderProfile sender = SenderProfile::from(config);
  return {sender.company, sender.address1, sender.phone1};
}

void DeliveryNoteShop::fill(DeliveryNote& note) const {
  note.shopName = name;
  note.shopAddress = address;
  note.shopPhone = phone;
}

void exportDeliveryNotes(std::vector<BatchNoteOrder> orders, QWidget* parent, QString& lastFolder,
                         GoodsSource& goods, MessageBoxes& boxes, const DeliveryNoteSetup& setup) {
  if (orders.empty()) return;
  if (!setup.makeEngine && tellIfNoLibreOffice(boxes, parent)) return;
  const QString folder = askFolder(parent, lastFolder);
  if (folder.isEmpty()) return;
  lastFolder = QFileInfo(folder).absoluteFilePath();

  const DeliveryNoteShop shop = shopOf(setup);
  for (BatchNoteOrder& order : orders) shop.fill(order.note);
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

DeliveryNoteSaved exportDeliveryNote(const DeliveryNote& shown, QWidget* parent, QString& lastFolder,
                                     const DeliveryNoteSetup& setup) {
  QtMessageBoxes boxes;
  // The box already said why: nothing more for the caller to tell.
  if (!setup.makeEngine && tellIfNoLibreOffice(boxes, parent)) return {};
  const QString target = askTargetPath(shown, parent, lastFolder);
  if (target.isEmpty()) return {};
  lastFolder = QFileInfo(target).absolutePath();
  DeliveryNote note = shown;
  shopOf(setup).fill(note);

  BusyCursor busy;
  std::unique_ptr<SpreadsheetEngine> engine =
      setup.makeEngine ? setup.makeEngine() : std::make_unique<CalcSpreadsheetEngine>();
  const bool saved = engine && writeDeliveryNote(note, target, *engine, setup.templatePath);
  return {saved ? DeliveryNoteSaved::Saved : DeliveryNoteSaved::Failed, target};
}

}  // namespace desk
