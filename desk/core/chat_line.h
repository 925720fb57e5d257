#pragma once
// How a relayed chat line is shown: its three styled pieces in the history
// and the text of the message pop-up.
#include <QColor>
#include <QString>
#include <optional>
#include <string_view>
#include <vector>

namespace desk {

struct ChatSegment {
  QString text;
  QColor colour;
};

struct ChatLineView {
  // Empty unless the line has exactly three pieces.
  std::vector<ChatSegment> history;
  bool fromOther = false;  // plays "msg.wav"
  // Sender "：" text, for a line of at least three pieces.
  std::optional<QString> popupText;
};

inline const QColor kOwnChatColour{0, 0, 255};
inline const QColor kOtherChatColour{255, 0, 0};
inline const QString kChatFontFamily = QStringLiteral("宋体");
inline constexpr int kChatFontPoints = 9;

// `gbkMessage`: the whole "chat|" message; `ownUser`: the stored user name.
ChatLineView chatLineView(std::string_view gbkMessage, const QString& ownUser);

}  // namespace desk
