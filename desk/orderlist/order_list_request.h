#pragma once
// The one order-list request in flight, 查询, 超时未发货 or a shop-wide
// search: busy until its "orderslist|" answer or kBusyMs, and what the
// agent is told of a search: an original hub ignores "findorders|", so no
// answer within kSearchUnansweredMs means it cannot search; a full answer
// means older matches were left out; none means none was found. Once
// answered, what the list holds has a caption ("搜索结果：…") until the
// next request is answered.
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstddef>
#include <functional>
#include <optional>

#include "desk/orderlist/desk_order.h"

namespace desk {

inline const QString kSearchUnsupportedText = QStringLiteral("服务端不支持搜索");
inline const QString kSearchLimitedText = QStringLiteral("找到的订单超过1000个，只显示最新的1000个");
inline const QString kSearchNothingText = QStringLiteral("未找到：%1");
inline const QString kSearchCaption = QStringLiteral("搜索结果：%1");

class OrderListRequest : public QObject {
  Q_OBJECT
 public:
  static constexpr int kBusyMs = 15000;
  static constexpr int kSearchUnansweredMs = 5000;
  static constexpr std::size_t kSearchLimit = 1000;
  enum class Kind { Query, Search, Overdue };

  explicit OrderListRequest(QObject* parent = nullptr);

  // `text`: a search's text, or the caption of a query whose answer only
  // `keep`'s orders may enter (超时未发货).
  void begin(Kind kind, const QString& text = {}, std::function<bool(const DeskOrder&)> keep = {});
  // An order-list answer with `orders` rows arrived.
  void answered(std::size_t orders);
  bool busy() const { return pending_.has_value(); }
  const QString& notice() const { return notice_; }
  // Whether the pending request's answer may hold `order` (always, but for
  // 超时未发货).
  bool keeps(const DeskOrder& order) const { return !keep_ || keep_(order); }
 signals:
  void busyChanged(bool busy);
  void noticeChanged(const QString& text);
  // What the list holds once an answer came, when it is not the dates'
  // query: "搜索结果：<text>" or the quick range's caption; empty for a query.
  void captionChanged(const QString& caption);

 private:
  void end();
  void setNotice(const QString& text);

  std::optional<Kind> pending_;
  QString text_, caption_;
  std::function<bool(const DeskOrder&)> keep_;
  QTimer busyTimer_, searchTimer_;
  QString notice_;
};

}  // namespace desk
