#include "desk/core/gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace desk {

QString fromGbk(std::string_view bytes) {
  QStringDecoder decoder("GBK");
  return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string toGbk(const QString& text) {
  QStringEncoder encoder("GBK");
  QByteArray out = encoder.encode(text);
  return std::string(out.constData(), static_cast<std::size_t>(out.size()));
}

}  // namespace desk
