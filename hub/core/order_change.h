#pragma once
// One order change from a desk as the hub handles it: the request's pieces,
// who made it and when. Its time is taken once, when the hub first handles
// it, so that writing it again (a retry, the journal's replay) writes the
// same values. The journal keeps a change as that time, the user and the
// request as it came.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/messages.h"

namespace hub {

struct OrderChange {
  proto::msg::DeskCommand command = proto::msg::DeskCommand::None;
  std::vector<std::string> pieces;  // the request's, token first, digest last
  std::string user;                 // who made it
  std::int64_t at = 0;              // when the hub took it (Time encoding)

  // A well-formed confirm, ship, receipt or note request; nothing for any
  // other text.
  static std::optional<OrderChange> fromRequest(std::string_view request, std::string user, std::int64_t at);
  // How the log names it: the request without its digest.
  std::string text() const;
};

// A journal entry: "<at> <bytes of the user> <user><request>".
std::string journalEntry(std::int64_t at, std::string_view user, std::string_view request);
struct JournalEntryParts {
  std::int64_t at;
  std::string user;
  std::string request;
};
std::optional<JournalEntryParts> parseJournalEntry(std::string_view entry);

}  // namespace hub
