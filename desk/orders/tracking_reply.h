#pragma once
// The tracking service's XML reply as the tracking window reads it.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace desk {

struct TrackingReply {
  QString message;     // read, never shown
  QString status;      // "1": the route events below are valid
  QString state;       // the parcel's state code
  QStringList events;  // "<first text> <second text>", in document order
};

// The body as text when it is valid UTF-8 and every character has a GBK
// form (the desk's texts are GBK); nothing otherwise.
std::optional<QString> gbkSafeTextFromUtf8(const QByteArray& body);

// The status elements are the root's first children of those names; every
// child element of the root from the fourth on is a route event, taken only
// when the status is "1". A body that fails the text check or is not XML
// reads as an empty reply.
TrackingReply parseTrackingReply(const QByteArray& body);

// The label text of a state code; empty for an unknown or missing code.
QString trackingStateText(const QString& state);

}  // namespace desk
