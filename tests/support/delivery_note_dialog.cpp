/*
 * Answers a modal save dialog from the event loop that the dialog itself runs.
 */
#include "tests/support/delivery_note_dialog.h"

#include <QApplication>
#include <QTimer>

namespace desk::test {

void whenSaveDialogOpens(QObject* context, std::function<void(QFileDialog&)> answer) {
  QTimer::singleShot(0, context, [context, answer] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    // Not open yet: queue another look. The timer is tied to context, so destroying that ends the
    // retries.
    if (!dialog) return whenSaveDialogOpens(context, answer);
    answer(*dialog);
  });
}

void acceptSaveDialog(QFileDialog& dialog, const QString& path) {
  dialog.selectFile(path);
  static_cast<QDialog&>(dialog).accept();  // QFileDialog::accept through the public slot
}

}  // namespace desk::test
