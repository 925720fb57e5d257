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

}  // namespace desk
