#pragma once
// The bar between the order list and the chat: dragged up or down, it says
// by how much; the window moves the two and keeps where it was left.
#include <QWidget>

namespace desk {

class SplitHandle final : public QWidget {
  Q_OBJECT
 public:
  explicit SplitHandle(QWidget* parent);

 signals:
  // Pixels since the press (down is positive), as the mouse moves.
  void dragged(int pixels);
  void released();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int pressedAt_ = 0;
  bool pressed_ = false;
};

}  // namespace desk
