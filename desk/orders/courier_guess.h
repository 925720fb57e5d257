#pragma once
// The courier of a tracking number, from the number's shape, where our
// table knows a shape for one courier alone; empty otherwise (never a guess
// between two).
#include <QString>

namespace desk {

QString courierOfNumber(const QString& trackingNumber);

// A courier name as a sheet or a shop's shipping method writes it, as our
// courier list spells it ("中通速递" -> "中通快递"); empty when unknown.
QString knownCourierName(const QString& name);

}  // namespace desk
