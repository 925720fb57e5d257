// The hub's session dispatcher end to end, as the desk listener drives it:
// events of a logged-in desk (connection 1) and of a connection that never
// logged in (connection 2), their messages encrypted like a desk's, through
// the login check and the order service down to the exchange directory. The
// database link is never opened, so every statement fails as it does while
// the shop's server is down; connection 1 enters the roster the way an
// accepted login enters it.
//
// Input: records of one control byte, a 16-bit little-endian length and
// that many payload bytes. Control bits:
//   0      connection 2 instead of 1
//   1      the payload as the bytes on the wire (not encrypted)
//   2      append "|" and the digest of the payload before encrypting
//   3..4   0 message, 1 gone, 2 connected
//
// Checked after every input: nothing outside the exchange directory was
// created or deleted, the roster holds each user name once and only
// connection 1, and connection 2 never caused a log line except by a login.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "hub/core/clock.h"
#include "hub/core/database_link.h"
#include "hub/core/exchange_directory.h"
#include "hub/core/hub_log.h"
#include "hub/core/hub_state.h"
#include "hub/core/login_lane.h"
#include "hub/core/waiting_journal.h"
#include "hub/core/change_lane.h"
#include "hub/core/read_workers.h"
#include "hub/core/session_dispatcher.h"
#include "protocol/desk_listener.h"
#include "protocol/gbk_text.h"
#include "protocol/link_event.h"
#include "protocol/messages.h"
#include "protocol/payload_cipher.h"

namespace fs = std::filesystem;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

struct CountingLog final : hub::LogSink {
  std::size_t lines = 0;
  void logLine(const std::string&) override { ++lines; }
};

struct RosterCheck final : hub::RosterObserver {
  void rosterChanged(const std::vector<hub::RosterEntry>& entries) override {
    std::set<std::string> names;
    for (const auto& e : entries) {
      check(names.insert(e.userName).second);
      check(e.connection == 1);
    }
  }
};

constexpr long long kLoggedIn = 1;
constexpr long long kStranger = 2;

struct Hub {
  // A private tree: the exchange directory and, beside it, a file that no
  // desk message may touch.
  fs::path root = fs::path(fs::temp_directory_path()) / ("od-fuzz-hub-" + std::to_string(::getpid()));
  fs::path road = root / "www" / "tmp";
  fs::path sentinel = root / "keep.txt";
  hub::ManualClock clock{1324600000};
  CountingLog sink;
  hub::HubLog log{clock, sink};
  proto::PayloadCipher cipher{"fuzz-key-text"};
  hub::DatabaseLink db{hub::db::ConnectParams{}, log};  // never opened: every statement fails
  hub::ExchangeDirectory exchange{road.string() + "/", cipher, log};
  proto::DeskListener listener;  // not listening: sends and closes go nowhere
  RosterCheck rosterCheck;
  hub::WaitingJournal noticeJournal{road.string() + "/" + std::string(hub::NewOrderIntake::kJournalName), cipher, log};
  hub::HubState state{listener, &rosterCheck, exchange, noticeJournal, log};
  // Not started either: a login is answered at once as the database being away.
  hub::LoginLane logins{db.params(), log};
  // Not started: the lanes drop what they are given, so every input is
  // handled on this thread alone and leaves nothing running behind it.
  hub::ReadWorkers reads{exchange, listener, log};
  hub::ChangeLane changes{db.params(), exchange, cipher, listener, state, log};
  hub::SessionDispatcher dispatcher{state, logins, reads, changes, exchange, cipher, log};

  Hub() {
    db.setOnDemandSpacing(std::chrono::hours(24));  // one attempt, not one every 2 s of fuzzing
    fs::create_directories(road);
    fs::create_directories(root / "www" / "other");
    std::FILE* f = std::fopen(sentinel.c_str(), "w");
    check(f != nullptr);
    std::fputs("keep", f);
    std::fclose(f);
  }
  ~Hub() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  // Everything outside the exchange directory as it was set up.
  void checkOutside() {
    std::error_code ec;
    check(fs::exists(sentinel, ec));
    std::size_t entries = 0;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (it->path() == road) {
        it.disable_recursion_pending();
        continue;
      }
      ++entries;
    }
    // www, www/other and keep.txt; the exchange directory itself not counted.
    check(entries == 3);
  }

  // The exchange directory empty again, so names do not pile up across inputs.
  void clearExchange() {
    std::error_code ec;
    for (auto it = fs::directory_iterator(road, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
      fs::remove_all(it->path(), ec);
  }
};

Hub& theHub() {
  static Hub* hub = new Hub;  // never destroyed: libFuzzer may exit from any point
  return *hub;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Hub& h = theHub();
  {
    hub::MutexLock held(h.state.lock);
    h.state.desks.enter(kLoggedIn, "admin");
  }
  std::size_t at = 0;
  while (at + 3 <= size) {
    const std::uint8_t control = data[at];
    std::size_t length = data[at + 1] | (std::size_t(data[at + 2]) << 8);
    at += 3;
    if (length > size - at) length = size - at;
    const std::string_view payload(reinterpret_cast<const char*>(data + at), length);
    at += length;

    proto::LinkEvent event;
    event.connection = (control & 1) ? kStranger : kLoggedIn;
    event.id = {'0', '0', '1', char('0' + control % 10)};
    switch ((control >> 3) & 3) {
      case 0: event.kind = proto::DeskListener::kMessage; break;
      case 1: event.kind = proto::DeskListener::kGone; break;
      default: event.kind = proto::DeskListener::kConnected; break;
    }
    std::string text(payload);
    if (control & 4) text = proto::msg::withDigest(text);
    event.data = (control & 2) ? text : h.cipher.encrypt(text);

    const bool strangerMessage = event.connection == kStranger && event.kind == proto::DeskListener::kMessage;
    const std::size_t linesBefore = h.sink.lines;
    const bool strangerLogin =
        strangerMessage && proto::msg::recognizeDeskCommand(proto::textFromBytes(h.cipher.decrypt(event.data))) ==
                               proto::msg::DeskCommand::Login;
    h.dispatcher.handle(event);
    // A connection that has not logged in is heard only through its login.
    if (strangerMessage && !strangerLogin) check(h.sink.lines == linesBefore);
    hub::MutexLock held(h.state.lock);
    check(!h.state.desks.isLoggedIn(kStranger));  // no login is accepted while the database is down
  }
  h.checkOutside();
  h.clearExchange();
  // Between inputs the login throttle's window passes and what it held goes
  // out, so every input meets a hub that has refused nobody.
  h.clock.advance(11 * 60);
  h.dispatcher.releaseHeldLogins();
  return 0;
}
