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

void OrderListRequest::begin(Kind kind, const QString& text, std::function<bool(const DeskOrder&)> keep) {
  const bool wasBusy = busy();
  pending_ = kind;
  text_ = text;
  keep_ = std::move(keep);
  setNotice({});
  busyTimer_.start(kBusyMs);
  if (kind == Kind::Search) searchTimer_.start(kSearchUnansweredMs);
  else searchTimer_.stop();
  if (!wasBusy) emit busyChanged(true);
}

void OrderListRequest::answered(std::size_t orders) {
  const bool search = pending_ == Kind::Search;
  if (search && orders == 0) setNotice(kSearchNothingText.arg(text_));
  else setNotice(search && orders >= kSearchLimit ? kSearchLimitedText : QString());
  QString caption;
  if (search) caption = kSearchCaption.arg(text_);
  else if (pending_ == Kind::Overdue) caption = text_;
  if (pending_ && caption != caption_) {
    caption_ = caption;
    emit captionChanged(caption_);
  }
  end();
}

void OrderListRequest::end() {
  busyTimer_.stop();
  searchTimer_.stop();
  keep_ = nullptr;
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
