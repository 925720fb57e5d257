#pragma once
// The courier list "spling.xml" beside the desk: one child element of the
// root per courier, its text one item of the detail window's courier box,
// in document order. Positions 0 to 3 are the couriers of the four waybill
// forms.
#include <QString>
#include <QStringList>

namespace desk {

inline constexpr char kCourierListFileName[] = "spling.xml";

// "spling.xml" in the directory of the running program.
QString courierListPath();

// The item texts; an empty list when the file is missing or not XML.
// Element names are not looked at.
QStringList loadCourierList(const QString& path);

// The item the courier box starts at: the last item equal to the courier
// the order records; else, for an order not shipped yet, the one its
// shipping method (配送方式) names: equal, or beginning with the item's
// name less a trailing "快递", "速运", "速递", "快运" or "物流" ("EMS 国内
// 邮政特快专递" names "EMS快递"). -1 when none.
int startingCourier(const QStringList& couriers, const QString& recorded, const QString& shippingMethod);

}  // namespace desk
