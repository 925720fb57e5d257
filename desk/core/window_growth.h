#pragma once
// How a window's children follow its size: each named child keeps its place
// of the first size and moves or grows by a share of the extra width and
// height (none below the first size), and by a split the agent drags
// between two of them. A table of shares, one line a child.
#include <QHash>
#include <QRect>
#include <QSize>
#include <span>

class QWidget;

namespace desk {

struct Growth {
  const char* name;  // the child's object name
  double moveX, moveY, growX, growY;
  double splitMoveY = 0, splitGrowY = 0;  // of the split's pixels
};

class WindowGrowth {
 public:
  WindowGrowth(QWidget& window, QSize firstSize, std::span<const Growth> table);
  // Places the children for the window's current size.
  void apply();
  // The split in pixels (down is positive); apply() places by it.
  int split() const { return split_; }
  void setSplit(int pixels) { split_ = pixels; }

 private:
  QWidget& window_;
  QSize first_;
  std::span<const Growth> table_;
  QHash<QWidget*, QRect> firstPlaces_;
  int split_ = 0;
};

}  // namespace desk
