#pragma once
// The exchange directory (ROAD): encrypted list files handed to the desks,
// the new-order backlog, and deletion on a desk's request. A file's path is
// ROAD followed directly by its name. The directory is served by the shop's
// web server, so list names carry a random part nobody can guess, a list is
// deleted only for the desk it was written for, and lists that no desk
// fetched go after kMaxAge (sweep()) or when their desk has kMaxUnfetched
// newer ones. The backlog is used under the hub lock; lists are written by
// the hub's read workers; the record of written lists
// has a lock of its own, as lists are written and swept on several threads.
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "hub/core/annotated_mutex.h"
#include "hub/core/hub_log.h"
#include "hub/core/list_file_writer.h"

namespace proto {
class PayloadCipher;
}

namespace hub {

class ExchangeDirectory {
 public:
  ExchangeDirectory(std::string road, const proto::PayloadCipher& cipher, HubLog& log);

  static constexpr std::chrono::minutes kMaxAge{10};
  static constexpr std::size_t kMaxUnfetched = 20;
  static constexpr std::size_t kRandomHexDigits = 32;  // 128 bits

  // Encrypts `text` and writes it whole under a fresh name made of the user
  // name, the time count, "-" and random hexadecimal digits; gives the
  // name, also when writing failed (the desk then finds no file). The list
  // is recorded as the desk's (by its user name); its oldest unfetched
  // list goes when it would have more than kMaxUnfetched.
  std::string writeList(std::string_view userName, std::int64_t count, std::string_view text);

  // A list written as its rows arrive, into a temporary of this directory
  // (see removeStaleTemporaries); ok() is false when it could not be made.
  std::unique_ptr<ListFileWriter> beginList();
  // A finished list (see ListFileWriter::finish) for one desk, under a
  // fresh name as writeList gives it: a hard link, or a copy where the
  // directory has none, so each desk's plsdel removes only its own. Gives
  // the name; a list that failed leaves it without a file, as writeList.
  std::string publishList(const ListFileWriter& list, std::string_view userName, std::int64_t count);

  // A desk's plsdel: deletes the backlog, or a list written for this desk
  // and not deleted yet; anything else is refused (false). A missing file
  // is no error.
  bool removeFetched(std::string_view userName, std::string_view name);

  // Deletes the hub's lists older than kMaxAge: those it recorded, by the
  // clock, and those left by an earlier run (named like a list), by their
  // modification time. Never the backlog or any other file. Gives how
  // many went.
  std::size_t sweep();

  // Appends one line ("\r\n" added) to the backlog, durably. False (and a
  // log line) when it could not be written.
  bool appendBacklog(std::string_view line);
  // The orders the backlog holds (its lines); 0 when there is none.
  std::size_t backlogCount() const;

  // Temporaries of exchange files or journal compactions a crash cut short
  // ("<name>.txt.tmp<pid>-<n>", "<name>.journal.tmp<pid>-<n>"); gives how
  // many were removed.
  std::size_t removeStaleTemporaries();

  std::string pathOf(std::string_view name) const { return road_ + std::string(name); }
  const std::string& road() const { return road_; }

  // A name without path separators, drive colons or "..", not empty.
  static bool isBareName(std::string_view name);
  // Named as writeList names: "...-" + kRandomHexDigits hex digits + ".txt".
  static bool isListName(std::string_view name);
  // The user name as it may stand in a file name (see isBareName).
  static std::string fileNamePart(std::string_view userName);

 private:
  // A fresh list name, recorded as the desk's.
  std::string recordNewList(std::string_view userName, std::int64_t count);
  void logWriteFailure(const std::string& path, const std::string& error);
  // Atomic write; a failure is logged with the path and the reason.
  bool writeLogged(const std::string& path, std::string_view bytes, bool durable);

  struct Written {
    std::string owner;
    std::chrono::milliseconds at;
  };
  // Forgets a recorded list; true when it was recorded (then deleted).
  void deleteRecorded(const std::string& name) REQUIRES(writtenMutex_);
  std::filesystem::path directory() const;

  std::string road_;
  const proto::PayloadCipher& cipher_;
  HubLog& log_;
  Mutex writtenMutex_;  // taken last, held for no file operation
  std::map<std::string, Written> written_ GUARDED_BY(writtenMutex_);  // lists not yet deleted
  std::unordered_map<std::string, std::deque<std::string>> byOwner_ GUARDED_BY(writtenMutex_);  // oldest first
};

}  // namespace hub
