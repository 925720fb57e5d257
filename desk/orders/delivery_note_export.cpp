#include "desk/orders/delivery_note_export.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>

#include "desk/orders/spreadsheet_calc_engine.h"

namespace desk {

namespace {

// The dialog's first folder: the last one, else the user's documents folder,
// else the home folder. A folder that does not exist would open the dialog in
// the working directory, the program's own, which an update may replace.
QString startFolder(const QString& lastFolder) {
  if (!lastFolder.isEmpty()) return lastFolder;
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

class BusyCursor {
 public:
  BusyCursor() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Shown before the work blocks the event loop.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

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

}  // namespace

void exportDeliveryNote(const DeliveryNote& note, QWidget* parent, QString& lastFolder,
                        const DeliveryNoteSetup& setup) {
  const QString target = askTargetPath(note, parent, lastFolder);
  if (target.isEmpty()) return;
  lastFolder = QFileInfo(target).absolutePath();

  BusyCursor busy;
  std::unique_ptr<SpreadsheetEngine> engine =
      setup.makeEngine ? setup.makeEngine() : std::make_unique<CalcSpreadsheetEngine>();
  if (engine) writeDeliveryNote(note, target, *engine, setup.templatePath);
}

}  // namespace desk
