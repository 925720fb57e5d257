#include "desk/orders/widget_placing.h"

#include <QLabel>
#include <QPushButton>

namespace desk {

QLabel* placeLabel(QWidget* parent, const char* name, const QString& text, const QRect& place) {
  auto* label = new QLabel(text, parent);
  // Order fields are typed by shoppers and agents: shown as they stand,
  // never read as markup.
  label->setTextFormat(Qt::PlainText);
  label->setObjectName(QString::fromUtf8(name));
  label->setGeometry(place);
  return label;
}

QPushButton* placeButton(QWidget* parent, const char* name, const QString& caption, const QRect& place) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromUtf8(name));
  button->setGeometry(place);
  button->setAutoDefault(false);
  return button;
}

}  // namespace desk
