#include "hub/core/order_change.h"

#include <charconv>

#include "protocol/gbk_text.h"

namespace hub {
namespace {

using proto::msg::DeskCommand;

// A decimal number and the blank after it, taken off the front of `text`.
std::optional<std::int64_t> takeNumber(std::string_view& text) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end == text.data() + text.size() || *end != ' ') return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
  return value;
}

}  // namespace

std::optional<OrderChange> OrderChange::fromRequest(std::string_view request, std::string user, std::int64_t at) {
  const DeskCommand command = proto::msg::recognizeDeskCommand(request);
  if (command != DeskCommand::Confirm && command != DeskCommand::Ship && command != DeskCommand::Receipt &&
      command != DeskCommand::OrderNote)
    return {};
  auto pieces = proto::msg::checkRequest(request, proto::msg::requestPieces(command));
  if (!pieces) return std::nullopt;
  return OrderChange{command, std::move(*pieces), std::move(user), at};
}

std::string OrderChange::text() const { return proto::joinPieces(pieces, 0, pieces.size() - 1); }

std::string journalEntry(std::int64_t at, std::string_view user, std::string_view request) {
  std::string out = std::to_string(at) + " " + std::to_string(user.size()) + " ";
  out.append(user);
  out.append(request);
  return out;
}

std::optional<JournalEntryParts> parseJournalEntry(std::string_view entry) {
  const auto at = takeNumber(entry);
  if (!at) return std::nullopt;
  const auto userBytes = takeNumber(entry);
  if (!userBytes || *userBytes < 0 || static_cast<std::uint64_t>(*userBytes) > entry.size()) return std::nullopt;
  const auto n = static_cast<std::size_t>(*userBytes);
  return JournalEntryParts{*at, std::string(entry.substr(0, n)), std::string(entry.substr(n))};
}

}  // namespace hub
