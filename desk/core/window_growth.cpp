#include "desk/core/window_growth.h"

#include <QWidget>
#include <cmath>

namespace desk {

WindowGrowth::WindowGrowth(QWidget& window, QSize firstSize, std::span<const Growth> table)
    : window_(window), first_(firstSize), table_(table) {}

void WindowGrowth::apply() {
  const int dx = std::max(0, window_.width() - first_.width());
  const int dy = std::max(0, window_.height() - first_.height());
  for (const Growth& g : table_) {
    auto* child = window_.findChild<QWidget*>(QString::fromUtf8(g.name), Qt::FindDirectChildrenOnly);
    if (!child) continue;
    auto place = firstPlaces_.find(child);
    if (place == firstPlaces_.end()) place = firstPlaces_.insert(child, child->geometry());
    const auto share = [](double factor, int extra) { return static_cast<int>(std::lround(factor * extra)); };
    const QRect& r = *place;
    child->setGeometry(r.x() + share(g.moveX, dx), r.y() + share(g.moveY, dy) + share(g.splitMoveY, split_),
                       r.width() + share(g.growX, dx), r.height() + share(g.growY, dy) + share(g.splitGrowY, split_));
  }
}

}  // namespace desk
