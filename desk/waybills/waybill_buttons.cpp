#include "desk/waybills/waybill_buttons.h"

#include <QDialog>
#include <QPushButton>

namespace desk {

QBoxLayout* waybillButtons(QDialog* window, QBoxLayout::Direction direction, const std::function<void()>& print,
                           const std::function<void()>& preview) {
  struct Entry {
    const char16_t* caption;
    const char16_t* name;
    std::function<void()> run;
  };
  const Entry entries[] = {
      {u"打印", u"按钮1", print},
      {u"预览", u"按钮_预览", preview},
      {u"退出", u"按钮2", [window] { window->reject(); }},
  };
  auto* row = new QBoxLayout(direction);
  if (direction == QBoxLayout::LeftToRight) row->addStretch(1);
  for (const Entry& e : entries) {
    auto* b = new QPushButton(QString::fromUtf16(e.caption), window);
    b->setObjectName(QString::fromUtf16(e.name));
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, window, e.run);
    row->addWidget(b);
  }
  if (direction == QBoxLayout::TopToBottom) row->addStretch(1);
  return row;
}

}  // namespace desk
