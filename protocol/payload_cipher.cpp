#include "protocol/payload_cipher.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "protocol/byte_order.h"
#include "protocol/core_pool.h"

namespace proto {

namespace {

constexpr std::size_t kBlock = DesBlocks::kBlockBytes;
constexpr std::size_t kLengthField = 4;
static_assert(PayloadCipher::kHeadBytes == kBlock - kLengthField);

std::uint8_t mirrorBits(std::uint8_t b) {
  b = static_cast<std::uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<std::uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  b = static_cast<std::uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
  return b;
}

std::uint8_t* bytesOf(std::string& s) { return reinterpret_cast<std::uint8_t*>(s.data()); }
const std::uint8_t* bytesOf(std::string_view s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// ECB blocks are independent, so a text of at least two runs is cut into
// parts of whole blocks shared out over the cores; below that the calling
// thread does it all. The bytes are the same either way.
class BlockParts {
 public:
  explicit BlockParts(std::size_t blocks) : blocks_(blocks) {
    if (blocks * kBlock < 2 * PayloadCipher::kParallelRun) return;
    // Parts smaller than a run, many per thread: each thread takes the next
    // part when it is done, so the calling thread gets on with the text
    // while the workers wake, others take over from a core that other work
    // holds up, and the last part to finish runs alone only briefly.
    const std::size_t most = kPartsPerThread * CorePool::shared().threads();
    parts_ = std::min(blocks * kBlock / kPartBytes, most);
  }
  std::size_t count() const { return parts_; }
  std::size_t first(std::size_t part) const { return blocks_ * part / parts_; }
  std::size_t size(std::size_t part) const { return first(part + 1) - first(part); }
  // part(i) for every part; returns when all are done.
  template <typename Part>
  void run(const Part& part) const {
    if (parts_ == 1) {
      part(0);
    } else {
      CorePool::shared().run(parts_, part);
    }
  }

 private:
  static constexpr std::size_t kPartBytes = 16 * 1024;
  static constexpr std::size_t kPartsPerThread = 16;
  std::size_t blocks_;
  std::size_t parts_ = 1;
};

using DesStep = void (DesBlocks::*)(std::size_t, std::uint8_t*, const std::uint8_t*) const;

std::string eachBlock(const DesBlocks& des, DesStep step, std::string_view blocks) {
  if (blocks.size() % kBlock != 0) return {};
  std::string out(blocks.size(), '\0');
  std::uint8_t* to = bytesOf(out);
  const std::uint8_t* from = bytesOf(blocks);
  const BlockParts parts(blocks.size() / kBlock);
  parts.run([&](std::size_t p) {
    const std::size_t at = kBlock * parts.first(p);
    (des.*step)(parts.size(p), to + at, from + at);
  });
  return out;
}

// The text's length from its first block, deciphered into `first`; -1 when
// the data cannot be a sealed text (length, key, damage), so a wrong key or
// damaged data is refused before the rest is deciphered.
std::int64_t textLength(const DesBlocks& des, std::string_view data, std::uint8_t (&first)[kBlock]) {
  if (data.empty() || data.size() % kBlock != 0) return -1;
  des.decrypt(1, first, bytesOf(data));
  const std::int64_t n = detail::getLe32(reinterpret_cast<const char*>(first));
  const auto room = static_cast<std::int64_t>(data.size() - kLengthField);
  return n <= 0 || n > room || room - n > 7 ? -1 : n;
}

}  // namespace

std::array<std::uint8_t, 8> PayloadCipher::foldKey(std::string_view keyText) {
  std::array<std::uint8_t, 8> key{};
  for (std::size_t i = 0; i < keyText.size(); ++i) key[i % 8] ^= static_cast<std::uint8_t>(keyText[i]);
  return key;
}

std::array<std::uint8_t, 8> PayloadCipher::desKey(std::string_view keyText) {
  auto key = foldKey(keyText);
  for (auto& b : key) b = mirrorBits(b);
  return key;
}

// DES ignores the parity bits and keys the weak and semi-weak keys like any
// other: any key text works, as the peers expect.
PayloadCipher::PayloadCipher(std::string_view keyText) : des_(desKey(keyText)) {}

// Block i holds the text's bytes from 8i - 4 on. The middle blocks are all
// text and are enciphered straight from it; the first (with the length) and
// a last one with padding are put together here.
std::string PayloadCipher::encrypt(std::string_view plain) const {
  if (plain.empty()) return {};
  // The length field is a signed 32-bit count; a longer text cannot be
  // represented, so it is refused like any other unusable input.
  if (plain.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return {};
  const std::size_t n = plain.size();
  const std::size_t total = (n + kLengthField + kBlock - 1) / kBlock * kBlock;
  std::string sealed(total, '\0');
  std::uint8_t* out = bytesOf(sealed);
  const std::uint8_t* text = bytesOf(plain);
  const std::size_t middle = n < kHeadBytes ? 0 : (n - kHeadBytes) / kBlock;
  const BlockParts parts(middle);
  parts.run([&](std::size_t p) {
    const std::size_t at = kBlock * parts.first(p);
    des_.encrypt(parts.size(p), out + kBlock + at, text + kHeadBytes + at);
  });
  std::memcpy(out, encryptHead(n, plain).data(), kBlock);
  if ((1 + middle) * kBlock < total) {
    std::uint8_t last[kBlock] = {};
    const std::size_t from = kHeadBytes + kBlock * middle;
    std::memcpy(last, text + from, n - from);
    des_.encrypt(1, out + total - kBlock, last);
  }
  return sealed;
}

// Deciphered, block i lands 4 bytes before where it was read. A part's first
// block reaches back into the last block of the part before, which may not
// have been read yet: those 4 bytes wait until every part is done.
bool PayloadCipher::decryptInPlace(std::string& data) const {
  std::uint8_t first[kBlock];
  const std::int64_t n = textLength(des_, data, first);
  if (n < 0) {
    data.clear();
    return false;
  }
  const std::size_t blocks = data.size() / kBlock - 1;
  if (blocks > 0) {
    std::uint8_t* base = bytesOf(data) + kBlock;
    const BlockParts parts(blocks);
    std::vector<std::array<std::uint8_t, kLengthField>> reachBack(parts.count());
    parts.run([&](std::size_t p) {
      std::uint8_t* at = base + kBlock * parts.first(p);
      std::uint8_t head[kBlock];
      des_.decrypt(1, head, at);
      des_.decrypt(parts.size(p) - 1, at + kHeadBytes, at + kBlock);
      std::memcpy(at, head + kLengthField, kHeadBytes);
      std::memcpy(reachBack[p].data(), head, kLengthField);
    });
    for (std::size_t p = 0; p < parts.count(); ++p)
      std::memcpy(base + kBlock * parts.first(p) - kLengthField, reachBack[p].data(), kLengthField);
  }
  std::memcpy(data.data(), first + kLengthField, kHeadBytes);
  data.resize(static_cast<std::size_t>(n));
  return true;
}

// Straight into the text: block i's bytes go to 8i - 4; the last block's
// padding would run past the text's end, so that one goes through a buffer.
std::string PayloadCipher::decrypt(std::string_view cipher) const {
  std::uint8_t first[kBlock];
  const std::int64_t n = textLength(des_, cipher, first);
  if (n < 0) return {};
  std::string text(static_cast<std::size_t>(n), '\0');
  std::memcpy(text.data(), first + kLengthField, std::min<std::size_t>(kHeadBytes, text.size()));
  const std::size_t blocks = cipher.size() / kBlock - 1;
  const std::size_t whole = text.size() < kHeadBytes ? 0 : (text.size() - kHeadBytes) / kBlock;
  std::uint8_t* out = bytesOf(text) + kHeadBytes;
  const std::uint8_t* in = bytesOf(cipher) + kBlock;
  const BlockParts parts(whole);
  parts.run([&](std::size_t p) {
    const std::size_t at = kBlock * parts.first(p);
    des_.decrypt(parts.size(p), out + at, in + at);
  });
  if (blocks > whole) {
    std::uint8_t last[kBlock];
    des_.decrypt(1, last, in + kBlock * whole);
    std::memcpy(out + kBlock * whole, last, text.size() - kHeadBytes - kBlock * whole);
  }
  return text;
}

std::string PayloadCipher::encryptHead(std::size_t length, std::string_view head) const {
  std::string block(kBlock, '\0');
  detail::putLe32(block.data(), static_cast<std::int32_t>(length));
  std::memcpy(block.data() + kLengthField, head.data(), std::min(head.size(), kHeadBytes));
  des_.encrypt(1, bytesOf(block), bytesOf(block));
  return block;
}

std::string PayloadCipher::encryptBlocks(std::string_view blocks) const {
  return eachBlock(des_, &DesBlocks::encrypt, blocks);
}

std::string PayloadCipher::decryptBlocks(std::string_view blocks) const {
  return eachBlock(des_, &DesBlocks::decrypt, blocks);
}

bool PayloadCipher::isSampleKeyText(std::string_view keyText) {
  // Texts that fold onto the same key (DES ignores a bit of each byte)
  // decipher the same files: compare what the keys make of one block.
  const std::string block(8, '\0');
  return PayloadCipher(keyText).encryptBlocks(block) == PayloadCipher(kSampleKeyText).encryptBlocks(block);
}

}  // namespace proto
