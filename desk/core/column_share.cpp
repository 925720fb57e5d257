#include "desk/core/column_share.h"

#include <QHeaderView>
#include <algorithm>
#include <cmath>

namespace desk {

void ColumnShare::fit(int width) {
  if (width <= 0) return;
  if (width_ > 0 && width != width_) {
    const double scale = static_cast<double>(width) / width_;
    for (int i = 0; i < header_.count(); ++i) {
      if (header_.isSectionHidden(i) || header_.sectionSize(i) == 0) continue;
      header_.resizeSection(i, std::max(20, static_cast<int>(std::lround(header_.sectionSize(i) * scale))));
    }
  }
  width_ = width;
}

}  // namespace desk
