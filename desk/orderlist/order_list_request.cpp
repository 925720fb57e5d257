#include "desk/orderlist/order_list_request.h"

namespace desk {

OrderListRequest::OrderListRequest(QObject* parent) : QObject(parent) {
  busyTimer_.setSingleShot(true);
  searchTimer_.setSingleShot(true);
  connect(&busyTimer_, &QTimer::timeout, this, &OrderListRequest::end);
  connect(&searchTimer_, &QTimer::timeout, this, [this] {
    setNotice(kSearchUnsupportedText);
    end();
  });
}

void OrderListRequest::begin(Kind kind) {
  const bool wasBusy = busy();
  pending_ = kind;
  setNotice({});
  busyTimer_.start(kBusyMs);
  if (kind == Kind::Search) searchTimer_.start(kSearchUnansweredMs);
  else searchTimer_.stop();
  if (!wasBusy) emit busyChanged(true);
}

void OrderListRequest::answered(std::size_t orders) {
  setNotice(pending_ == Kind::Search && orders >= kSearchLimit ? kSearchLimitedText : QString());
  end();
}

void OrderListRequest::end() {
  busyTimer_.stop();
  searchTimer_.stop();
  if (!pending_) return;
  pending_.reset();
  emit busyChanged(false);
}

void OrderListRequest::setNotice(const QString& text) {
  if (text == notice_) return;
  notice_ = text;
  emit noticeChanged(text);
}

}  // namespace desk
