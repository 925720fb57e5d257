#pragma once
// The desk shows QStrings; everything on the wire, in files and settings is
// GBK bytes. These are the only two crossings.
#include <QString>
#include <string>
#include <string_view>

namespace desk {

QString fromGbk(std::string_view bytes);
std::string toGbk(const QString& text);

}  // namespace desk
