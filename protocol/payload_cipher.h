#pragma once
// DES-ECB over a length-prefixed, zero-padded block, keyed from a key text
// folded onto 8 bytes whose bits enter DES mirrored.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/des_blocks.h"

namespace proto {

class PayloadCipher {
 public:
  // Texts of at least two such runs are enciphered on several cores; a
  // smaller one stays on the calling thread, where handing out the work
  // would cost more than it saves.
  static constexpr std::size_t kParallelRun = 64 * 1024;

  // keyText: the GBK bytes of the shared key text setting.
  explicit PayloadCipher(std::string_view keyText);

  // Empty input gives empty output (so does a text too long for the signed
  // 32-bit length field).
  std::string encrypt(std::string_view plain) const;
  // Empty output when the input is rejected (length, key, damage).
  std::string decrypt(std::string_view cipher) const;
  // The same, deciphered where it stands: `data` becomes the text, or is
  // emptied and false returned. A large file needs no second buffer.
  bool decryptInPlace(std::string& data) const;

  // encrypt() piece by piece, for a text written as it is made: the
  // first block holds the length and the text's first kHeadBytes bytes;
  // every later block is the text from kHeadBytes on, enciphered with
  // encryptBlocks() (the last one padded with zeros), so the first block
  // can be made last.
  static constexpr std::size_t kHeadBytes = 4;
  // The first block of a text of `length` bytes (1 .. 2^31-1) starting with
  // `head` (its first kHeadBytes bytes, or all of a shorter text).
  std::string encryptHead(std::size_t length, std::string_view head) const;

  // Bare DES-ECB with this key over whole 8-byte blocks, no length field:
  // for known-answer checks and measurements. Empty output unless the
  // length is a multiple of 8.
  std::string encryptBlocks(std::string_view blocks) const;
  std::string decryptBlocks(std::string_view blocks) const;

  // The key text XOR-folded onto 8 bytes (before mirroring).
  static std::array<std::uint8_t, 8> foldKey(std::string_view keyText);
  // The 8 bytes as standard DES takes them: every byte bit-mirrored.
  static std::array<std::uint8_t, 8> desKey(std::string_view keyText);

  // The key text of the shipped sample settings: whoever has the package
  // can decipher with it. True also for a text that folds onto its key.
  static bool isSampleKeyText(std::string_view keyText);
  static constexpr std::string_view kSampleKeyText = "\xc7\xe0\xcb\xc9\xb0\xd7\xba\xd7" "5172";  // "青松白鹤5172"
  // Said at every start of a program that uses it (GBK):
  // "KEYTEXT 仍是示例值，谁都能解密订单列表和消息：请按部署说明另选一个密钥，服务端和每台客服端一起改"
  static constexpr std::string_view kSampleKeyTextWarning =
      "KEYTEXT \xc8\xd4\xca\xc7\xca\xbe\xc0\xfd\xd6\xb5\xa3\xac\xcb\xad\xb6\xbc\xc4\xdc\xbd\xe2\xc3\xdc\xb6\xa9\xb5\xa5\xc1\xd0\xb1\xed\xba\xcd\xcf\xfb\xcf\xa2\xa3\xba\xc7\xeb\xb0\xb4\xb2\xbf\xca\xf0\xcb\xb5\xc3\xf7\xc1\xed\xd1\xa1\xd2\xbb\xb8\xf6\xc3\xdc\xd4\xbf\xa3\xac\xb7\xfe\xce\xf1\xb6\xcb\xba\xcd\xc3\xbf\xcc\xa8\xbf\xcd\xb7\xfe\xb6\xcb\xd2\xbb\xc6\xf0\xb8\xc4";

 private:
  DesBlocks des_;
};

}  // namespace proto
