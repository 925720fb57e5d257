#include "hub/core/waiting_journal.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <system_error>

#include "hub/core/hub_texts.h"
#include "platform/files.h"
#include "protocol/gbk_text.h"
#include "protocol/hex_text.h"
#include "protocol/payload_cipher.h"
#include "protocol/time_encoding.h"

namespace hub {
namespace {

// Records: "entry|<id>|<text>" and "done|<id>".
constexpr std::string_view kEntry = "entry|";
constexpr std::string_view kDone = "done|";

// The id at the start of `text`, up to "|" or the end.
std::optional<std::uint64_t> leadingId(std::string_view text, std::string_view* rest) {
  const auto bar = text.find('|');
  const std::string_view digits = text.substr(0, bar);
  std::uint64_t id = 0;
  auto r = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  if (digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return std::nullopt;
  if (rest) *rest = bar == std::string_view::npos ? std::string_view() : text.substr(bar + 1);
  return id;
}

std::string changeRecord(const WaitingJournal::Entry& e) {
  return std::string(kEntry) + std::to_string(e.id) + "|" + e.text;
}

}  // namespace

std::string WaitingJournal::line(std::string_view record) const { return proto::toHex(cipher_.encrypt(record)) + "\n"; }

WaitingJournal::WaitingJournal(std::string path, const proto::PayloadCipher& cipher, HubLog& log)
    : path_(std::move(path)), cipher_(cipher), log_(log) {
  auto bytes = platform::readFile(path_);
  if (!bytes) return;
  bool unreadable = false;
  std::size_t at = 0;
  for (auto eol = bytes->find('\n'); eol != std::string::npos; at = eol + 1, eol = bytes->find('\n', at)) {
    const auto raw = proto::fromHex(std::string_view(*bytes).substr(at, eol - at));
    const std::string record = raw ? proto::textFromBytes(cipher_.decrypt(*raw)) : std::string();
    std::string_view rest;
    if (proto::hasToken(record, kEntry)) {
      if (auto id = leadingId(std::string_view(record).substr(kEntry.size()), &rest)) {
        entries_.push_back({*id, std::string(rest)});
        nextId_ = std::max(nextId_, *id + 1);
        continue;
      }
    } else if (proto::hasToken(record, kDone)) {
      if (auto id = leadingId(std::string_view(record).substr(kDone.size()), nullptr)) {
        std::erase_if(entries_, [&](const Entry& e) { return e.id == *id; });
        continue;
      }
    }
    unreadable = true;
  }
  // Bytes after the last line break are a record a crash cut short.
  if (unreadable) {
    // The changes in it are for the administrator to make by hand.
    const std::string aside = path_ + ".damaged-" + std::to_string(proto::countFromTime(log_.clock().now()));
    std::error_code ec;
    std::filesystem::rename(path_, aside, ec);
    log_.line(std::string(text::kJournalDamagedPrefix) + aside);
  }
  // Only what still waits, and no torn tail for the next record to join.
  if (entries_.empty()) {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
    return;
  }
  std::string text;
  for (const auto& e : entries_) text += line(changeRecord(e));
  std::string error;
  if (!platform::writeFileAtomically(path_, text, /*durable=*/true, &error))
    log_.line(std::string(text::kExchangeWriteFailedPrefix) + path_ + " (" + error + ")");
}

bool WaitingJournal::write(std::string_view record, bool durable) {
  std::string error;
  if (platform::appendToFile(path_, line(record), durable, &error)) return true;
  log_.line(std::string(text::kExchangeWriteFailedPrefix) + path_ + " (" + error + ")");
  return false;
}

bool WaitingJournal::append(std::string text) {
  Entry e{nextId_, std::move(text)};
  if (!write(changeRecord(e), /*durable=*/true)) return false;
  entries_.push_back(std::move(e));
  ++nextId_;
  return true;
}

void WaitingJournal::firstDone() {
  if (entries_.empty()) return;
  const std::uint64_t id = entries_.front().id;
  entries_.pop_front();
  if (!entries_.empty()) {
    write(std::string(kDone) + std::to_string(id), /*durable=*/false);
    return;
  }
  // Nothing waits: the file goes (were it left, the next start would only
  // do its entries once more).
  std::error_code ec;
  std::filesystem::remove(path_, ec);
}

}  // namespace hub
