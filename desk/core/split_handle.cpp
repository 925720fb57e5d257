#include "desk/core/split_handle.h"

#include <QMouseEvent>
#include <QPainter>

namespace desk {

SplitHandle::SplitHandle(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::SplitVCursor);
  setToolTip(QStringLiteral("拖动调整列表与聊天的高度"));
}

void SplitHandle::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  pressedAt_ = qRound(event->globalPosition().y());
}

void SplitHandle::mouseMoveEvent(QMouseEvent* event) {
  if (pressed_) emit dragged(qRound(event->globalPosition().y()) - pressedAt_);
}

void SplitHandle::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressed_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  pressed_ = false;
  emit released();
}

void SplitHandle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::Mid));
  const int y = height() / 2;
  painter.drawLine(width() / 2 - 15, y, width() / 2 + 15, y);
}

}  // namespace desk
