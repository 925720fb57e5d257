#include "hub/console_text.h"

#include "platform/gbk.h"

namespace hub {

QString consoleText(const QByteArray& gbk) {
  const qsizetype end = gbk.indexOf('\0');
  return QString::fromStdU16String(
      platform::gbkToUtf16(std::string_view(gbk.constData(), static_cast<std::size_t>(end < 0 ? gbk.size() : end))));
}

}  // namespace hub
