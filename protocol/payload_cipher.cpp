#include "protocol/payload_cipher.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

#include "protocol/byte_order.h"

namespace proto {

namespace {

constexpr std::size_t kBlock = DES_BLOCK_SIZE;
constexpr std::size_t kLengthField = 4;

std::uint8_t mirrorBits(std::uint8_t b) {
  b = static_cast<std::uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<std::uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  b = static_cast<std::uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
  return b;
}

std::uint8_t* bytesOf(std::string& s) { return reinterpret_cast<std::uint8_t*>(s.data()); }

using DesStep = void (*)(const des_ctx*, std::size_t, std::uint8_t*, const std::uint8_t*);

// ECB blocks are independent, so a large text is cut into runs of whole
// blocks, each on a core of its own. Below the threshold, or when no thread
// can be started, the calling thread does it all: the bytes are the same.
void runBlocks(DesStep step, const des_ctx* ctx, std::size_t length, std::uint8_t* out, const std::uint8_t* in) {
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t parts = std::min(cores, length / PayloadCipher::kParallelRun);
  if (parts < 2) {
    step(ctx, length, out, in);
    return;
  }
  const std::size_t run = (length / parts + kBlock - 1) / kBlock * kBlock;
  std::vector<std::jthread> workers;
  workers.reserve(parts - 1);
  std::size_t offset = run;  // the calling thread takes the first run
  try {
    for (; offset < length; offset += run) {
      const std::size_t n = std::min(run, length - offset);
      workers.emplace_back([=] { step(ctx, n, out + offset, in + offset); });
    }
  } catch (const std::system_error&) {
    // What no thread took is done here.
    step(ctx, length - offset, out + offset, in + offset);
  }
  step(ctx, std::min(run, length), out, in);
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

PayloadCipher::PayloadCipher(std::string_view keyText) {
  const auto key = desKey(keyText);
  // nettle ignores the parity bits and returns 0 for the weak and semi-weak
  // keys, but sets the key schedule in every case: any key text works, as
  // the peers expect.
  (void)des_set_key(&ctx_, key.data());
}

std::string PayloadCipher::encrypt(std::string_view plain) const {
  if (plain.empty()) return {};
  // The length field is a signed 32-bit count; a longer text cannot be
  // represented, so it is refused like any other unusable input.
  if (plain.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return {};
  const std::size_t total = (plain.size() + kLengthField + kBlock - 1) / kBlock * kBlock;
  std::string block(total, '\0');
  detail::putLe32(block.data(), static_cast<std::int32_t>(plain.size()));
  std::memcpy(block.data() + kLengthField, plain.data(), plain.size());
  runBlocks(&des_encrypt, &ctx_, total, bytesOf(block), bytesOf(block));
  return block;
}

bool PayloadCipher::decryptInPlace(std::string& data) const {
  const std::size_t length = data.size();
  if (length == 0 || length % kBlock != 0) {
    data.clear();
    return false;
  }
  // The first block alone tells whether the length field fits; a wrong key
  // or damaged data is refused before the rest is deciphered.
  std::uint8_t first[kBlock];
  des_decrypt(&ctx_, kBlock, first, bytesOf(data));
  const std::int64_t n = detail::getLe32(reinterpret_cast<const char*>(first));
  const auto room = static_cast<std::int64_t>(length - kLengthField);
  if (n <= 0 || n > room || room - n > 7) {
    data.clear();
    return false;
  }
  std::memcpy(data.data(), first, kBlock);
  if (length > kBlock) runBlocks(&des_decrypt, &ctx_, length - kBlock, bytesOf(data) + kBlock, bytesOf(data) + kBlock);
  data.erase(0, kLengthField);
  data.resize(static_cast<std::size_t>(n));
  return true;
}

std::string PayloadCipher::decrypt(std::string_view cipher) const {
  std::string text(cipher);
  decryptInPlace(text);
  return text;
}

std::string PayloadCipher::encryptBlocks(std::string_view blocks) const {
  if (blocks.size() % kBlock != 0) return {};
  std::string out(blocks);
  runBlocks(&des_encrypt, &ctx_, out.size(), bytesOf(out), bytesOf(out));
  return out;
}

std::string PayloadCipher::decryptBlocks(std::string_view blocks) const {
  if (blocks.size() % kBlock != 0) return {};
  std::string out(blocks);
  runBlocks(&des_decrypt, &ctx_, out.size(), bytesOf(out), bytesOf(out));
  return out;
}

bool PayloadCipher::isSampleKeyText(std::string_view keyText) {
  // Texts that fold onto the same key (DES ignores a bit of each byte)
  // decipher the same files: compare what the keys make of one block.
  const std::string block(8, '\0');
  return PayloadCipher(keyText).encryptBlocks(block) == PayloadCipher(kSampleKeyText).encryptBlocks(block);
}

}  // namespace proto
