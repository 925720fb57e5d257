#pragma once
// One exchange list written as its rows are made: the text is enciphered
// and written in runs, behind the rows (a run is enciphered on another
// thread while the next one fills), so the hub holds two runs of a list,
// not the list, and little is left to do once the last row came; the first
// block, which holds the length, is written last.
// The file is a temporary until ExchangeDirectory publishes it under the
// desks' names; a writer that is dropped removes it.
#include <cstddef>
#include <cstdint>
#include <future>
#include <string>
#include <string_view>

namespace proto {
class PayloadCipher;
}

namespace hub {

class ListFileWriter {
 public:
  // Runs of kSmallRun until kSmallRunsUpTo is written (a day's list), then
  // of kRun (enciphered on several cores).
  static constexpr std::size_t kSmallRun = 64 * 1024;
  static constexpr std::size_t kSmallRunsUpTo = 1024 * 1024;
  static constexpr std::size_t kRun = 4 * 1024 * 1024;

  // `path`: the temporary, created at once (see ok()).
  ListFileWriter(std::string path, const proto::PayloadCipher& cipher);
  ~ListFileWriter();
  ListFileWriter(const ListFileWriter&) = delete;
  ListFileWriter& operator=(const ListFileWriter&) = delete;

  void append(std::string_view text);
  // Back to no text: the rows are read again from the first.
  void restart();
  // The last run and the first block written, the file closed; false (and
  // error()) when any write failed. A text too long for the length field
  // leaves the file empty, as PayloadCipher::encrypt gives nothing for it.
  bool finish();

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }
  std::uint64_t length() const { return length_; }

 private:
  // The size of the next run.
  std::size_t runSize() const;
  void writeRun(bool last);
  // Waits for the run being written behind, taking its error.
  void awaitBehind();
  void fail(const char* what);
  void fail(std::string error);

  std::string path_;
  const proto::PayloadCipher& cipher_;
  int fd_ = -1;
  std::string head_;     // the text's first bytes, enciphered with the length
  std::string pending_;  // text after the head not yet enciphered
  std::uint64_t length_ = 0;
  std::uint64_t written_ = 0;  // bytes of the file after its first block, written or being written
  std::future<std::string> behind_;  // the run being written: its error, if any
  std::string error_;
};

}  // namespace hub
