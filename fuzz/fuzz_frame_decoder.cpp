// Arbitrary bytes, split into arbitrary reads, through the frame decoder.
// Input: one mode byte, eight seed bytes for the read sizes, then the stream.
// Mode bit 0 set: the rest is cut into messages that are encoded and must
// come back unchanged whatever the read sizes. Bit 1 set (arbitrary bytes):
// a total limit as for a connection not yet trusted, taken from the seed.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/framing.h"

using namespace proto::frame;

namespace {

struct Splitter {
  std::uint64_t state;
  std::size_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    // Mostly small reads, sometimes a full socket read or more.
    switch (state % 4) {
      case 0: return 1 + (state >> 8) % 24;
      case 1: return 1 + (state >> 8) % 300;
      case 2: return kReadSize;
      default: return 1 + (state >> 8) % (3 * kReadSize);
    }
  }
  bool silence() { return (state >> 40) % 64 == 0; }
  bool offer() { return (state >> 46) % 32 == 0; }
};

void check(bool ok) {
  if (!ok) std::abort();
}

void feedInPieces(FrameDecoder& d, std::string_view stream, Splitter& split, std::vector<Message>& out,
                  bool allowSilence, std::size_t totalLimit = kMaxTotal) {
  std::size_t at = 0;
  while (at < stream.size()) {
    const std::size_t n = std::min(split.next(), stream.size() - at);
    const auto status = d.feed(stream.substr(at, n), out);
    at += n;
    // What is held stays within one chunk, one read and one message.
    check(d.bufferedBytes() <= n + kHeaderSize + kMaxChunk + totalLimit);
    if (status == FrameDecoder::Status::Lost) check(d.bufferedBytes() == 0);
    if (allowSilence && split.silence()) d.silenceReset();
    if (split.offer()) {
      // A used buffer handed back, as the connection does between messages.
      std::string used(1 + (split.state >> 20) % 40000, 'u');
      d.offerBuffer(std::move(used));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 9) return 0;
  const bool roundTrip = data[0] & 1;
  std::uint64_t seed = 0;
  std::memcpy(&seed, data + 1, 8);
  Splitter split{seed | 1};
  const std::string_view rest(reinterpret_cast<const char*>(data + 9), size - 9);
  FrameDecoder d;
  std::vector<Message> out;

  if (!roundTrip) {
    std::size_t limit = kMaxTotal;
    if (data[0] & 2) {
      limit = static_cast<std::size_t>((seed >> 32) % (4 * kMaxChunk));
      d.setTotalLimit(static_cast<std::int32_t>(limit));
    }
    feedInPieces(d, rest, split, out, true, limit);
    for (const auto& m : out) check(innerLength(m.data.size()) <= limit);
    return 0;
  }

  // Each message: a length byte (times 97, so multi-chunk sizes occur), then
  // that many bytes of the input (repeated when the input runs short).
  std::vector<std::string> sent;
  std::string wire;
  DeskIdCounter ids;
  std::size_t at = 0;
  while (at < rest.size() && sent.size() < 64) {
    const std::size_t len = static_cast<unsigned char>(rest[at++]) * 97u;
    std::string m;
    for (std::size_t i = 0; i < len; ++i) m += rest.empty() ? 'x' : rest[(at + i) % rest.size()];
    at += std::min(len, rest.size() - at);
    if (m.empty()) continue;
    encodeMessage(ids.next(), m, wire);
    sent.push_back(std::move(m));
  }
  feedInPieces(d, wire, split, out, false);
  check(out.size() == sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) check(out[i].data == sent[i]);
  check(d.bufferedBytes() == 0);
  return 0;
}
