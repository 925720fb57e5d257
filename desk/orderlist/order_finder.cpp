#include "desk/orderlist/order_finder.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

#include "desk/core/gbk.h"
#include "desk/core/message_boxes.h"
#include "desk/orderlist/order_filter_model.h"
#include "protocol/messages.h"

namespace desk {
namespace {

// At the first size, between 快捷 (ends at 446) and 退出 (starts at 816),
// the upper half; the batch buttons have the lower.
constexpr QRect kBox{450, 2, 160, 21};
constexpr QRect kSearchAll{614, 1, 64, 23};
constexpr QRect kCount{682, 1, 110, 23};

}  // namespace

OrderFinder::OrderFinder(QWidget& bar, OrderFilterModel& filter, OrderListRequest& request, HubChannel& channel,
                         MessageBoxes& boxes)
    : QObject(&bar),
      bar_(bar),
      filter_(filter),
      request_(request),
      channel_(channel),
      boxes_(boxes),
      box_(new QLineEdit(&bar)),
      count_(new QLabel(&bar)),
      searchAll_(new QPushButton(QStringLiteral("搜索全部"), &bar)) {
  box_->setObjectName(QStringLiteral("编辑框_筛选"));
  box_->setGeometry(kBox);
  box_->setPlaceholderText(QStringLiteral("订单号/收货人/电话"));
  box_->setClearButtonEnabled(true);
  count_->setObjectName(QStringLiteral("标签_筛选数"));
  count_->setGeometry(kCount);
  count_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  searchAll_->setObjectName(QStringLiteral("按钮_搜索全部"));
  searchAll_->setGeometry(kSearchAll);

  connect(box_, &QLineEdit::textChanged, &filter_, &OrderFilterModel::setFilterText);
  connect(box_, &QLineEdit::returnPressed, this, &OrderFinder::searchShop);
  connect(searchAll_, &QPushButton::clicked, this, &OrderFinder::searchShop);
  auto* focus = new QShortcut(QKeySequence::Find, &bar);
  connect(focus, &QShortcut::activated, this, [this] {
    box_->setFocus(Qt::ShortcutFocusReason);
    box_->selectAll();
  });
  auto* clear = new QAction(box_);
  clear->setShortcut(Qt::Key_Escape);
  clear->setShortcutContext(Qt::WidgetShortcut);
  box_->addAction(clear);
  connect(clear, &QAction::triggered, box_, &QLineEdit::clear);
  // Also when an order that does not match arrives: the loaded count grows.
  connect(&filter_, &OrderFilterModel::countsChanged, this, &OrderFinder::showCount);
  connect(&request_, &OrderListRequest::noticeChanged, this, [this](const QString& text) {
    if (!text.isEmpty()) boxes_.inform(bar_.window(), text);
  });
  connect(&request_, &OrderListRequest::busyChanged, searchAll_, [this](bool busy) { searchAll_->setEnabled(!busy); });
  showCount();
}

void OrderFinder::searchShop() {
  const QString text = box_->text().trimmed();
  if (text.isEmpty() || request_.busy()) return;
  if (!channel_.sendToHub(proto::msg::buildFindOrders(toGbk(text)))) {
    boxes_.inform(bar_.window(), kCommFailedText);
    return;
  }
  request_.begin(OrderListRequest::Kind::Search, text);
}

void OrderFinder::showCount() {
  const int all = filter_.sourceModel() ? filter_.sourceModel()->rowCount() : 0;
  count_->setText(QStringLiteral("%1 / %2").arg(filter_.rowCount()).arg(all));
}


}  // namespace desk
