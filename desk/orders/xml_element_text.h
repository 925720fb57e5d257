#pragma once
// The text of an XML element as the desk's files and the tracking service's
// replies are read: the element's own character content up to its first
// child element, blanks (space, tab, CR, LF) trimmed at both ends, entity
// references decoded, CDATA content kept as it stands.
#include <QString>

class QDomElement;

namespace desk {

QString elementOwnText(const QDomElement& element);

}  // namespace desk
