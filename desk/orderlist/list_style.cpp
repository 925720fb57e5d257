#include "desk/orderlist/list_style.h"

#include <QAbstractItemView>
#include <QProxyStyle>

namespace desk {
namespace {

class NarrowCellStyle final : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    // The item text margin is this plus one pixel on each side.
    if (metric == PM_FocusFrameHMargin) return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

}  // namespace

void useNarrowCellMargins(QAbstractItemView* view) {
  auto* style = new NarrowCellStyle;
  style->setParent(view);  // a widget does not own the style it is given
  view->setStyle(style);
}

}  // namespace desk
