// The hub's texts are written in UTF-8 and travel as GBK: each must convert
// exactly (a character GBK lacks would go out as "?") and read back as
// written.
#include "hub/core/hub_texts.h"

#include <gtest/gtest.h>

#include "platform/gbk.h"
#include "protocol/messages.h"

namespace {

TEST(HubTexts, EachConvertsToGbkExactlyAndReadsBackAsWritten) {
  const auto& texts = hub::text::converted();
  // Every constant of hub_texts.h is made at start-up: none may be missing.
  ASSERT_GE(texts.size(), 30u);
  for (const auto& t : texts) {
    EXPECT_TRUE(t.exact) << t.utf8;
    bool exact = false;
    EXPECT_EQ(platform::gbkToUtf8(t.gbk, &exact), t.utf8);
    EXPECT_TRUE(exact) << t.utf8;
  }
}

TEST(HubTexts, TheBytesAreTheOnesTheDesksAndTheShopKnow) {
  // A few as the installed desks and ECSHOP's history show them, byte for byte.
  const struct {
    const std::string& text;
    std::string_view bytes;
  } cases[] = {
      {hub::text::kFullWidthBar, "\xa3\xfc"},
      {hub::text::kLeftSuffix, "  \xc0\xeb\xbf\xaa"},
      {hub::text::kConfirmNote, "\xb6\xa9\xb5\xa5\xcc\xa8\xc8\xb7\xc8\xcf"},
      {hub::text::kChangeFailed,
       "\xb6\xa9\xb5\xa5\xd0\xde\xb8\xc4\xce\xb4\xc4\xdc\xd0\xb4\xc8\xeb\xca\xfd\xbe\xdd\xbf\xe2\xa3\xac\xc7\xeb\xc9\xd4"
       "\xba\xf3\xd6\xd8\xd7\xf6"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, c.bytes);
  // Our desk recognises these answers by the protocol's own bytes.
  EXPECT_EQ(hub::text::kChangeFailed, proto::msg::kTextChangeFailed);
  EXPECT_EQ(hub::text::kChangeKept, proto::msg::kTextChangeKept);
  // Asked again, a text is the one made before, not a second copy.
  EXPECT_EQ(&hub::text::gbk("  离开"), &hub::text::kLeftSuffix);
}

}  // namespace
