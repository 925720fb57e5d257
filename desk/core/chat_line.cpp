/*
 * Splits a relayed chat message and turns its GBK pieces into coloured history segments and pop-up
 * text. Fewer than three pieces give an empty view.
 */
#include "desk/core/chat_line.h"

#include "desk/core/gbk.h"
#include "protocol/gbk_text.h"
#include "protocol/messages.h"

namespace desk {

ChatLineView chatLineView(std::string_view gbkMessage, const QString& ownUser) {
  ChatLineView view;
  const std::vector<std::string> pieces = proto::splitText(proto::msg::payloadOf(gbkMessage, proto::msg::kChat));
  if (pieces.size() < 3) return view;
  const QString sender = fromGbk(pieces[1]);
  const QString text = fromGbk(pieces[2]);
  // With four pieces, history stays empty and fromOther false, yet the pop-up text is still built
  // from the second and third.
  if (pieces.size() == 3) {
    view.fromOther = sender != ownUser;
    const QColor colour = view.fromOther ? kOtherChatColour : kOwnChatColour;
    view.history = {{fromGbk(pieces[0]) + u' ', Qt::black},
                    {sender + QStringLiteral("："), colour},
                    {text + QStringLiteral("\r\n"), colour}};
  }
  view.popupText = sender + QStringLiteral("：") + text;
  return view;
}

}  // namespace desk
