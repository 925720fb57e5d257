#pragma once
// The one order-list request in flight, 查询 or a shop-wide search: busy
// until its "orderslist|" answer or kBusyMs, and what the agent is told of
// a search: an original hub ignores "findorders|", so no answer within
// kSearchUnansweredMs means it cannot search; a full answer means older
// matches were left out.
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstddef>
#include <optional>

namespace desk {

inline const QString kSearchUnsupportedText = QStringLiteral("服务端不支持搜索");
inline const QString kSearchLimitedText = QStringLiteral("找到的订单超过1000个，只显示最新的1000个");

class OrderListRequest : public QObject {
  Q_OBJECT
 public:
  static constexpr int kBusyMs = 15000;
  static constexpr int kSearchUnansweredMs = 5000;
  static constexpr std::size_t kSearchLimit = 1000;
  enum class Kind { Query, Search };

  explicit OrderListRequest(QObject* parent = nullptr);

  void begin(Kind kind);
  // An order-list answer with `orders` rows arrived.
  void answered(std::size_t orders);
  bool busy() const { return pending_.has_value(); }
  const QString& notice() const { return notice_; }

 signals:
  void busyChanged(bool busy);
  void noticeChanged(const QString& text);

 private:
  void end();
  void setNotice(const QString& text);

  std::optional<Kind> pending_;
  QTimer busyTimer_, searchTimer_;
  QString notice_;
};

}  // namespace desk
