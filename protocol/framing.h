#pragma once
// Chunked framing as a pure incremental codec: bytes in, complete messages
// (or a verdict that the connection is lost) out. No sockets here.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace proto::frame {

inline constexpr std::size_t kHeaderSize = 20;
inline constexpr std::int32_t kMaxChunk = 8192;
inline constexpr std::size_t kReadSize = 10240;
// Larger totals are refused like a bad magic, so a peer cannot make us
// reserve unbounded memory.
inline constexpr std::int32_t kMaxTotal = 64 * 1024 * 1024;

using MessageId = std::array<char, 4>;  // four ASCII digits
std::string idText(const MessageId& id);
MessageId idFromNumber(unsigned n);  // last four digits of "0000" + n

struct ChunkHeader {
  MessageId id{};
  std::int32_t total = 0;
  std::int32_t index = 0;
  std::int32_t length = 0;
};
void writeHeader(const ChunkHeader& h, char* out);
// Nothing when the magic is wrong or a length is out of range.
std::optional<ChunkHeader> readHeader(const char* in);

// "<Msg%s>%ld</Msg%s>" then the data.
std::string innerMessage(const MessageId& id, std::string_view data);

// Appends the whole wire form (all chunks) of one message to `out`.
void encodeMessage(const MessageId& id, std::string_view data, std::string& out);

// Counters. Desk: starts at 10, next() increments, above 9999 becomes 10.
class DeskIdCounter {
 public:
  MessageId next();
 private:
  unsigned value_ = 10;
};
// Hub, per connection: starts at 5, becomes 5 at 9 or more, else +1.
class HubIdCounter {
 public:
  MessageId next();
 private:
  unsigned value_ = 5;
};

// "1234#0011"
struct ReplyAddress {
  long long connection = 0;
  MessageId id{};
};
std::string formatReplyAddress(const ReplyAddress& a);
// One or more decimal digits followed by "#"; the id is the next 4 bytes.
std::optional<ReplyAddress> parseReplyAddress(std::string_view text);

struct Message {
  MessageId id{};
  std::string data;
};

// The reading and reassembly rules of one connection.
class FrameDecoder {
 public:
  enum class Status { Ok, Lost };
  // Feed what one read returned; complete messages are appended to `out`.
  Status feed(std::string_view bytes, std::vector<Message>& out);
  // More than 20 s of silence: drop kept bytes and gathered chunks.
  void silenceReset();
  std::size_t bufferedBytes() const;

 private:
  std::string kept_;
  std::size_t keptStart_ = 0;
  std::vector<std::string> gathered_;
  std::size_t gatheredLength_ = 0;
  bool started_ = false;
  MessageId prevId_{};
  std::int32_t prevIndex_ = 0;
  void resetAssembly();
};

// Reads an inner message; nothing when it breaks the rules.
std::optional<Message> readInnerMessage(std::string_view inner);

}  // namespace proto::frame
