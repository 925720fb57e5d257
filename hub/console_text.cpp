#include "hub/console_text.h"

#include <QStringDecoder>

namespace hub {

QString consoleText(const QByteArray& gbk) {
  // A fresh decoder each time: a broken last character of one line must
  // not swallow the start of the next.
  QStringDecoder decoder("GBK");
  qsizetype end = gbk.indexOf('\0');
  return decoder.decode(end < 0 ? QByteArrayView(gbk) : QByteArrayView(gbk).first(end));
}

}  // namespace hub
