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

}  // namespace desk
