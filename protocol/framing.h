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
// reserve unbounded memory. Senders refuse to build them.
inline constexpr std::int32_t kMaxTotal = 64 * 1024 * 1024;
// What the 20 bytes of the hub's disconnect notice say; no chunk header.
inline constexpr std::string_view kDisconnectNotice = "<Msg0000>0</Msg0000>";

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
// Nothing when the magic is wrong, the total is outside 0..kMaxTotal or the
// chunk length outside 1..kMaxChunk.
std::optional<ChunkHeader> readHeader(const char* in);

// "<Msg%s>%ld</Msg%s>" then the data.
std::string innerMessage(const MessageId& id, std::string_view data);
// Length of the inner message (header + data) for `dataLength` bytes.
std::size_t innerLength(std::size_t dataLength);
// All chunks with their headers.
std::size_t wireLength(std::size_t dataLength);
// Whether a message of this many data bytes can be framed (total within
// kMaxTotal).
bool fitsInFrame(std::size_t dataLength);

// Appends the whole wire form (all chunks) of one message to `out`.
// The caller checks fitsInFrame first.
void encodeMessage(const MessageId& id, std::string_view data, std::string& out);
std::string encodeMessage(const MessageId& id, std::string_view data);

// One message's wire form built once for many connections under a stand-in
// id: each connection sends its own id in place of the stand-in at
// `idPlaces` (every chunk header and the inner header, ascending), and the
// rest of the bytes as they stand.
struct SharedWire {
  std::string wire;
  std::vector<std::size_t> idPlaces;
};
SharedWire encodeShared(std::string_view data);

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
// One or more decimal digits followed by "#"; the id is the next 4 bytes
// (anything after them is ignored). Nothing when the form does not hold or
// the number overflows.
std::optional<ReplyAddress> parseReplyAddress(std::string_view text);

struct Message {
  MessageId id{};
  std::string data;
};

// The inner header of a complete inner message: its id, its own length and
// the data length.
struct InnerHeader {
  MessageId id{};
  std::size_t headerLength = 0;
  std::size_t dataLength = 0;
};
// Reads the inner header from the first bytes of an inner message of
// `total` bytes: Ok once it is decided (`out` filled; the data may still
// fall short of the total), Bad when the rules are broken, Incomplete when
// more bytes are needed.
enum class InnerPrefix { Incomplete, Ok, Bad };
InnerPrefix parseInnerPrefix(std::string_view prefix, std::size_t total, InnerHeader& out);

// The reading and reassembly rules of one connection. Memory held is the
// kept bytes (under one chunk plus one read) and the message being gathered
// (never more than its announced total, itself at most kMaxTotal, and
// reserved in step with what arrived); each data byte is copied into the
// message once.
class FrameDecoder {
 public:
  enum class Status { Ok, Lost };
  // Feed what one read returned; complete messages are appended to `out`.
  // Lost: a bad header right behind a complete chunk, or a header whose
  // total is over the total limit (wherever it stands); the decoder is then
  // empty and the caller drops the connection.
  Status feed(std::string_view bytes, std::vector<Message>& out);
  // The largest total a header may announce before the connection is lost,
  // so a peer can make us gather no more than that (kMaxTotal by default).
  // Applies from the next header on.
  void setTotalLimit(std::int32_t limit) { totalLimit_ = limit; }
  // The silence limit passed: drop kept bytes and gathered chunks.
  void silenceReset();
  std::size_t bufferedBytes() const;
  // Kept bytes or a message begun: what the silence limit discards. A first
  // chunk holding only the inner header leaves no bytes, yet begins one.
  bool midMessage() const { return !kept_.empty() || started_; }
  // Memory reserved for kept and gathered bytes and an offered buffer.
  std::size_t reservedBytes() const;
  // A used buffer to gather the next large message in, instead of fresh
  // memory; one is held at most.
  void offerBuffer(std::string&& buffer);
  bool hasOfferedBuffer() const { return spare_.capacity() > 64; }

 private:
  std::string kept_;
  // The inner message's bytes until its header is read, its data after.
  std::string gathered_;
  std::size_t received_ = 0;  // inner-message bytes of this message so far
  std::int32_t total_ = 0;
  std::int32_t totalLimit_ = kMaxTotal;
  bool started_ = false;
  MessageId prevId_{};
  std::int32_t prevIndex_ = 0;
  InnerPrefix inner_ = InnerPrefix::Incomplete;
  InnerHeader innerHeader_;
  std::string spare_;
  void takeChunk(const ChunkHeader& h, std::string_view payload, std::vector<Message>& out);
  void store(std::string_view bytes, std::size_t limit);
  void resetAssembly();
};

// Reads an inner message; nothing when it breaks the rules.
std::optional<Message> readInnerMessage(std::string_view inner);

}  // namespace proto::frame
