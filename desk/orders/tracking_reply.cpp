#include "desk/orders/tracking_reply.h"

#include <QDomDocument>
#include <QStringDecoder>
#include <array>

#include "desk/core/gbk.h"
#include "desk/orders/xml_element_text.h"

namespace desk {

namespace {

constexpr int kStatusElements = 3;

struct StateText {
  const char* code;
  const char* text;
};

// The service's codes: 0 in transit, 1 picked up, 2 problem, 3 signed for,
// 4 returned and signed, 5 out for delivery, 6 being returned.
constexpr std::array<StateText, 7> kStateTexts{{
    {"0", "在途"},
    {"1", "揽件"},
    {"2", "疑难件"},
    {"3", "已签收"},
    {"4", "已退货"},
    {"5", "派件中"},
    {"6", "退回中"},
}};

}  // namespace

std::optional<QString> gbkSafeTextFromUtf8(const QByteArray& body) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8.decode(body);
  if (utf8.hasError()) return std::nullopt;
  // A character GBK lacks does not survive the way there and back.
  if (fromGbk(toGbk(text)) != text) return std::nullopt;
  return text;
}

TrackingReply parseTrackingReply(const QByteArray& body) {
  TrackingReply reply;
  const std::optional<QString> text = gbkSafeTextFromUtf8(body);
  if (!text) return reply;
  QDomDocument document;
  if (!document.setContent(*text)) return reply;
  const QDomElement root = document.documentElement();
  reply.message = elementOwnText(root.firstChildElement(QStringLiteral("message")));
  reply.status = elementOwnText(root.firstChildElement(QStringLiteral("status")));
  reply.state = elementOwnText(root.firstChildElement(QStringLiteral("state")));
  if (reply.status != QStringLiteral("1")) return reply;
  int index = 0;
  for (QDomElement child = root.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
    if (index++ < kStatusElements) continue;
    const QDomElement first = child.firstChildElement();
    const QDomElement second = first.nextSiblingElement();
    reply.events << elementOwnText(first) + u' ' + elementOwnText(second);
  }
  return reply;
}

QString trackingStateText(const QString& state) {
  for (const StateText& entry : kStateTexts)
    if (state == QLatin1String(entry.code)) return QString::fromUtf8(entry.text);
  return {};
}

}  // namespace desk
