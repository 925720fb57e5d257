#include "desk/core/message_boxes.h"

#include <QMessageBox>

namespace desk {

QtMessageBoxes::~QtMessageBoxes() { closeOfflineNotice(); }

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

void QtMessageBoxes::showOfflineNotice(QWidget* parent) {
  if (offlineNotice_ && offlineNotice_->isVisible()) return;
  delete offlineNotice_.data();
  offlineNotice_ = new QMessageBox(QMessageBox::Information, kMessageTitle, kServerOfflineText, QMessageBox::Ok, parent);
  // Window-modal and no event loop of its own: the caller (the re-login
  // timer's tick) returns, so the next tick comes while the box is open.
  offlineNotice_->open();
}

void QtMessageBoxes::closeOfflineNotice() { delete offlineNotice_.data(); }

}  // namespace desk
