#pragma once
// The hub's texts are GBK bytes; the console shows QStrings. A text ends at
// its first zero byte.
#include <QByteArray>
#include <QString>

namespace hub {

QString consoleText(const QByteArray& gbk);

}  // namespace hub
