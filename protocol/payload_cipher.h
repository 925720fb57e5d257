#pragma once
// DES-ECB over a length-prefixed, zero-padded block, keyed from a key text
// folded onto 8 bytes whose bits enter DES mirrored.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <nettle/des.h>

namespace proto {

class PayloadCipher {
 public:
  // Texts of at least two such runs are enciphered on several cores; a
  // smaller one stays on the calling thread, where a thread start would
  // cost more than it saves.
  static constexpr std::size_t kParallelRun = 256 * 1024;

  // keyText: the GBK bytes of the shared key text setting.
  explicit PayloadCipher(std::string_view keyText);

  // Empty input gives empty output (so does a text too long for the signed
  // 32-bit length field).
  std::string encrypt(std::string_view plain) const;
  // Empty output when the input is rejected (length, key, damage).
  std::string decrypt(std::string_view cipher) const;

  // Bare DES-ECB with this key over whole 8-byte blocks, no length field:
  // for known-answer checks and measurements. Empty output unless the
  // length is a multiple of 8.
  std::string encryptBlocks(std::string_view blocks) const;
  std::string decryptBlocks(std::string_view blocks) const;

  // The key text XOR-folded onto 8 bytes (before mirroring).
  static std::array<std::uint8_t, 8> foldKey(std::string_view keyText);
  // The 8 bytes as standard DES takes them: every byte bit-mirrored.
  static std::array<std::uint8_t, 8> desKey(std::string_view keyText);

 private:
  des_ctx ctx_{};
};

}  // namespace proto
