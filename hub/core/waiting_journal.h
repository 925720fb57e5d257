#pragma once
// Work that waits for the database link (order changes it did not take,
// new orders it could not read), kept in the exchange directory beside the
// backlog until it is done, in the order it came. Append-only: an entry is
// synced to disk before anyone hears it was kept; once it is done, a "done"
// record for its id follows (unsynced: lost only with power, and then the
// entry is done once more). The file goes when nothing waits, and is
// compacted at start. Each record is enciphered on a line of its own.
// Used under the hub lock.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "hub/core/hub_log.h"

namespace proto {
class PayloadCipher;
}

namespace hub {

class WaitingJournal {
 public:
  struct Entry {
    std::uint64_t id;
    std::string text;
  };

  // A file name not ending in ".txt": the web server's rule for the
  // exchange directory does not serve it.
  // Reads what a previous run left. Records that do not decipher (another
  // key text, damage) are set aside with the file (logged), never lost; a
  // record cut short by a crash was never acknowledged and is dropped.
  WaitingJournal(std::string path, const proto::PayloadCipher& cipher, HubLog& log);

  bool empty() const { return entries_.empty(); }
  const std::deque<Entry>& entries() const { return entries_; }
  const std::string& path() const { return path_; }

  // Keeps one more entry, synced; false (logged) when it could not be
  // written, and then it is not kept.
  bool append(std::string text);
  // The first entry is done.
  void firstDone();

 private:
  bool write(std::string_view record, bool durable);
  std::string line(std::string_view record) const;

  std::string path_;
  const proto::PayloadCipher& cipher_;
  HubLog& log_;
  std::deque<Entry> entries_;
  std::uint64_t nextId_ = 1;
};

}  // namespace hub
