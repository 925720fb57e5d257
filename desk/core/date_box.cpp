#include "desk/core/date_box.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QTimer>

namespace desk {

DateBox::DateBox(const QDate& date, QWidget* parent) : QDateEdit(date, parent) {
  // A click lands on the box's line edit, not on the box.
  lineEdit()->installEventFilter(this);
}

void DateBox::focusInEvent(QFocusEvent* event) {
  QDateEdit::focusInEvent(event);
  if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason ||
      event->reason() == Qt::ShortcutFocusReason)
    QTimer::singleShot(0, this, [this] { selectPartAt(0); });
}

bool DateBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease && !lineEdit()->hasSelectedText()) {
    // After the line edit has put its cursor where the click was.
    QTimer::singleShot(0, this, [this] {
      if (!lineEdit()->hasSelectedText()) selectPartAt(lineEdit()->cursorPosition());
    });
  }
  return QDateEdit::eventFilter(watched, event);
}

void DateBox::selectPartAt(int position) {
  const QString text = lineEdit()->text();
  int part = 0;
  for (int i = 1; i < std::min<int>(position, static_cast<int>(text.size())); ++i)
    if (!text[i].isDigit() && text[i - 1].isDigit()) ++part;
  if (part >= sectionCount()) part = sectionCount() - 1;
  if (part < 0) return;
  setCurrentSectionIndex(part);
  setSelectedSection(sectionAt(part));
}

}  // namespace desk
