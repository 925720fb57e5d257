#pragma once
// The order windows place their controls at fixed positions, as the shop's
// agents know them; controls carry their names as object names.
#include <QRect>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace desk {

QLabel* placeLabel(QWidget* parent, const char* name, const QString& text, const QRect& place);
QPushButton* placeButton(QWidget* parent, const char* name, const QString& caption, const QRect& place);

}  // namespace desk
