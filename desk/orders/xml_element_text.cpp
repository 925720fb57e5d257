#include "desk/orders/xml_element_text.h"

#include <QDomElement>

namespace desk {

namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

}  // namespace

QString elementOwnText(const QDomElement& element) {
  QString text;
  // The span covered by CDATA sections is never trimmed.
  qsizetype cdataBegin = -1;
  qsizetype cdataEnd = -1;
  for (QDomNode node = element.firstChild(); !node.isNull() && !node.isElement(); node = node.nextSibling()) {
    if (node.isCDATASection()) {
      if (cdataBegin < 0) cdataBegin = text.size();
      text += node.toCDATASection().data();
      cdataEnd = text.size();
    } else if (node.isText()) {
      text += node.toText().data();
    }
  }
  qsizetype begin = 0;
  const qsizetype beginLimit = cdataBegin < 0 ? text.size() : cdataBegin;
  while (begin < beginLimit && isBlank(text[begin])) ++begin;
  qsizetype end = text.size();
  const qsizetype endLimit = cdataEnd < 0 ? begin : cdataEnd;
  while (end > endLimit && isBlank(text[end - 1])) --end;
  return text.mid(begin, end - begin);
}

}  // namespace desk
