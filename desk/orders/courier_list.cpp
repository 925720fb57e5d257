#include "desk/orders/courier_list.h"

#include <QDomDocument>
#include <QFile>

#include "desk/orders/xml_element_text.h"
#include "platform/files.h"

namespace desk {

QString courierListPath() {
  return QString::fromStdU16String((platform::executableDir() / kCourierListFileName).u16string());
}

QStringList loadCourierList(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QDomDocument document;
  // The bytes go to the parser as they are, so a file saved as GBK with its
  // encoding declared reads as well as a UTF-8 one.
  if (!document.setContent(file.readAll())) return {};
  QStringList items;
  for (QDomElement child = document.documentElement().firstChildElement(); !child.isNull();
       child = child.nextSiblingElement())
    items << elementOwnText(child);
  return items;
}

namespace {

// A courier's name without the word for its kind of service.
QString courierStem(const QString& name) {
  for (const char* kind : {"快递", "速运", "速递", "快运", "物流"}) {
    const QString suffix = QString::fromUtf8(kind);
    if (name.size() > suffix.size() && name.endsWith(suffix)) return name.left(name.size() - suffix.size());
  }
  return name;
}

}  // namespace

int startingCourier(const QStringList& couriers, const QString& recorded, const QString& shippingMethod) {
  const int last = couriers.lastIndexOf(recorded);
  if (last >= 0 && !recorded.isEmpty()) return last;
  const QString method = shippingMethod.trimmed();
  if (method.isEmpty()) return -1;
  if (const int equal = couriers.indexOf(method); equal >= 0) return equal;
  for (int i = 0; i < couriers.size(); ++i) {
    const QString stem = courierStem(couriers[i]);
    if (!stem.isEmpty() && method.startsWith(stem, Qt::CaseInsensitive)) return i;
  }
  return -1;
}

}  // namespace desk
