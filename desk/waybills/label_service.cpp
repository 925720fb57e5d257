#include "desk/waybills/label_service.h"

#include "desk/core/gbk.h"

namespace desk {

QString LabelAnswer::clerkText() const {
  switch (outcome) {
    case Outcome::Ok: return {};
    case Outcome::Refused:
      return QStringLiteral("面单服务拒绝（%1）：%2").arg(code).arg(message.isEmpty() ? QStringLiteral("无说明") : message);
    case Outcome::TimedOut: return QStringLiteral("面单服务无应答（超时），可重试，不会重复取号");
    case Outcome::HttpError: return QStringLiteral("面单服务出错（HTTP %1）").arg(code);
    case Outcome::BadReply: return QStringLiteral("面单服务的回答无法识别");
    case Outcome::NotConfigured: return QStringLiteral("未设置面单服务（config.ini 的 LABELURL、LABELKEY、LABELSECRET）");
    case Outcome::Cancelled: return QStringLiteral("已取消");
  }
  return {};
}

LabelSettings LabelSettings::from(const DeskConfig& config) {
  const std::vector<std::string> v = config.settings({"LABELURL", "LABELKEY", "LABELSECRET"});
  return LabelSettings{fromGbk(v[0]).trimmed(), fromGbk(v[1]).trimmed(), fromGbk(v[2]).trimmed(), config};
}

LabelAccount LabelSettings::account(const QString& courierCode) const {
  if (courierCode.isEmpty()) return {};
  const std::string code = courierCode.toStdString();
  const std::vector<std::string> v = config.settings({"LABELID_" + code, "LABELPASS_" + code, "LABELNET_" + code});
  return LabelAccount{fromGbk(v[0]).trimmed(), fromGbk(v[1]).trimmed(), fromGbk(v[2]).trimmed()};
}

}  // namespace desk
