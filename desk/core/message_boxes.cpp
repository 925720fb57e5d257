#include "desk/core/message_boxes.h"

#include <QMessageBox>

namespace desk {

void QtMessageBoxes::inform(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Information, kMessageTitle, text, QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);  // texts from the hub are shown, never interpreted
  box.exec();
}

bool QtMessageBoxes::confirm(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, kMessageTitle, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
  box.setTextFormat(Qt::PlainText);
  return box.exec() == QMessageBox::Ok;
}

}  // namespace desk
