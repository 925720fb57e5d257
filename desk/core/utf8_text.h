#pragma once
// The desk's tables (captions, object names, layouts) hold their texts as
// UTF-8 literals; this is how they become QStrings.
#include <QString>
#include <string_view>

namespace desk {

inline QString utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace desk
