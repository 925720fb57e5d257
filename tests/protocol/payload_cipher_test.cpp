#include "protocol/payload_cipher.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <nettle/des.h>

#include "tests/protocol/test_bytes.h"

using prototest::hex;
using prototest::unhex;
using proto::PayloadCipher;
using prototest::kDeliveredKey;

namespace {


// The 8-byte key text that folds onto itself and, mirrored, gives `desKeyHex`.
std::string keyTextFor(std::string_view desKeyHex) {
  std::string text = unhex(desKeyHex);
  for (auto& c : text) {
    unsigned b = static_cast<unsigned char>(c), m = 0;
    for (int i = 0; i < 8; ++i) m |= ((b >> i) & 1u) << (7 - i);
    c = static_cast<char>(m);
  }
  return text;
}

TEST(PayloadCipherKey, FoldsXorAndMirrorsEveryByte) {
  EXPECT_EQ(hex(std::string(reinterpret_cast<const char*>(PayloadCipher::foldKey(kDeliveredKey).data()), 8)),
            "f2d1fcfbb0d7bad7");
  EXPECT_EQ(hex(std::string(reinterpret_cast<const char*>(PayloadCipher::desKey(kDeliveredKey).data()), 8)),
            "4f8b3fdf0deb5deb");
  const auto mirrored = PayloadCipher::desKey(unhex("01800f"));
  EXPECT_EQ(mirrored[0], 0x80);
  EXPECT_EQ(mirrored[1], 0x01);
  EXPECT_EQ(mirrored[2], 0xF0);
  EXPECT_EQ(mirrored[3], 0x00);
  EXPECT_EQ(PayloadCipher::foldKey(""), (std::array<std::uint8_t, 8>{}));
}

// FIPS 81 ECB example and classic single-block vectors, run through the key
// text path (fold + mirror) rather than handing the key to DES directly.
struct KnownAnswer {
  const char* key;
  const char* plain;
  const char* cipher;
};
const KnownAnswer kKnownAnswers[] = {
    {"0123456789abcdef", "4e6f77206973207468652074696d6520666f7220616c6c20",
     "3fa40e8a984d48156a271787ab8883f9893d51ec4b563b53"},
    {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
    {"0e329232ea6d0d73", "8787878787878787", "0000000000000000"},
    // A weak key and a key with every parity bit wrong still work.
    {"0101010101010101", "95f8a5e5dd31d900", "8000000000000000"},
    {"0000000000000000", "95f8a5e5dd31d900", "8000000000000000"},
};

TEST(PayloadCipherDes, KnownAnswersThroughMirroredKeyText) {
  for (const auto& v : kKnownAnswers) {
    SCOPED_TRACE(v.key);
    const PayloadCipher cipher(keyTextFor(v.key));
    EXPECT_EQ(hex(cipher.encryptBlocks(unhex(v.plain))), v.cipher);
    EXPECT_EQ(hex(cipher.decryptBlocks(unhex(v.cipher))), v.plain);
  }
}

TEST(PayloadCipherBlock, DeliveredKeyMatchesIndependentDes) {
  // Expected bytes from OpenSSL's des-ecb with key 4f8b3fdf0deb5deb over the
  // length-prefixed block.
  const PayloadCipher cipher(kDeliveredKey);
  EXPECT_EQ(hex(cipher.encrypt("qrorder|1024")), "25e436a55b730747dcd51942b949cd1e");
  EXPECT_EQ(hex(cipher.encrypt("hello")), "5b6c50c3a5cc01fe962eb9e97556bbad");
  EXPECT_EQ(cipher.decrypt(unhex("25e436a55b730747dcd51942b949cd1e")), "qrorder|1024");
}

TEST(PayloadCipherBlock, LengthsAndPadding) {
  const PayloadCipher cipher(kDeliveredKey);
  const struct {
    std::size_t plain, cipher;
  } sizes[] = {{0, 0}, {1, 8}, {4, 8}, {5, 16}, {12, 16}, {13, 24}, {8188, 8192}, {8189, 8200}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(s.plain);
    const std::string plain(s.plain, '\xA3');
    const std::string sealed = cipher.encrypt(plain);
    EXPECT_EQ(sealed.size(), s.cipher);
    EXPECT_EQ(cipher.decrypt(sealed), plain);
    // The padding is zero bytes and the length field is little-endian n.
    const std::string block = cipher.decryptBlocks(sealed);
    if (!block.empty()) {
      EXPECT_EQ(static_cast<unsigned char>(block[0]), s.plain & 0xFF);
      EXPECT_EQ(static_cast<unsigned char>(block[1]), (s.plain >> 8) & 0xFF);
      EXPECT_EQ(block.find_first_not_of('\0', 4 + s.plain), std::string::npos);
    }
  }
}

TEST(PayloadCipherBlock, RoundTripKeepsZeroBytesAndAllByteValues) {
  const PayloadCipher cipher(kDeliveredKey);
  std::string plain;
  for (int i = 0; i < 1000; ++i) plain += static_cast<char>(i * 7);
  EXPECT_EQ(cipher.decrypt(cipher.encrypt(plain)), plain);
}

// Large texts are cut into runs for several cores: the bytes must be those
// of one pass, at every size around the cuts, with the length field (which
// shifts the deciphered text by 4 bytes against the blocks) in place.
TEST(PayloadCipherBlock, LargeTextsMatchBlockByBlock) {
  const PayloadCipher cipher(kDeliveredKey);
  const std::size_t run = PayloadCipher::kParallelRun;
  for (std::size_t size : {2 * run - 5, 2 * run - 4, 2 * run + 3, 3 * run + 777, 16 * run + 1, 41 * run - 9}) {
    SCOPED_TRACE(size);
    std::string plain(size, '\0');
    for (std::size_t i = 0; i < size; ++i) plain[i] = static_cast<char>(i * 2654435761u >> 13);
    const std::string sealed = cipher.encrypt(plain);
    // The reference: the same padded block, enciphered in pieces too small
    // to be shared out.
    std::string block(sealed.size(), '\0');
    const auto n = static_cast<std::uint32_t>(size);
    for (int b = 0; b < 4; ++b) block[b] = static_cast<char>(n >> (8 * b));
    block.replace(4, size, plain);
    std::string expected;
    for (std::size_t at = 0; at < block.size(); at += 4096) expected += cipher.encryptBlocks(block.substr(at, 4096));
    ASSERT_EQ(sealed.size(), expected.size());
    EXPECT_TRUE(sealed == expected);
    EXPECT_TRUE(cipher.decrypt(sealed) == plain);
    EXPECT_TRUE(cipher.decryptBlocks(sealed) == block);
  }
}

// The same sizes against nettle, an independent DES, every way in and out:
// the text is shifted 4 bytes against the blocks and deciphered in place,
// where each part's first block reaches back into the part before it.
TEST(PayloadCipherBlock, LargeTextsMatchNettleEveryWay) {
  const PayloadCipher cipher(kDeliveredKey);
  des_ctx nettle;
  des_set_key(&nettle, PayloadCipher::desKey(kDeliveredKey).data());
  const std::size_t run = PayloadCipher::kParallelRun;
  for (std::size_t size : {2 * run - 4, 2 * run + 4, 2 * run + 11, 3 * run + 777, 41 * run - 9}) {
    SCOPED_TRACE(size);
    std::string plain(size, '\0');
    for (std::size_t i = 0; i < size; ++i) plain[i] = static_cast<char>(i * 40503u >> 7);
    std::string block((size + 4 + 7) / 8 * 8, '\0');
    for (int b = 0; b < 4; ++b) block[b] = static_cast<char>(size >> (8 * b));
    block.replace(4, size, plain);
    std::string expected(block.size(), '\0');
    des_encrypt(&nettle, block.size(), reinterpret_cast<std::uint8_t*>(expected.data()),
                reinterpret_cast<const std::uint8_t*>(block.data()));

    EXPECT_TRUE(cipher.encrypt(plain) == expected);
    EXPECT_TRUE(cipher.encryptBlocks(block) == expected);
    EXPECT_TRUE(cipher.decryptBlocks(expected) == block);
    EXPECT_TRUE(cipher.decrypt(expected) == plain);
    std::string inPlace = expected;
    EXPECT_TRUE(cipher.decryptInPlace(inPlace));
    EXPECT_TRUE(inPlace == plain);
  }
}

TEST(PayloadCipherDecrypt, RefusesWhatDoesNotCheck) {
  const PayloadCipher cipher(kDeliveredKey);
  const std::string good = cipher.encrypt("checkorders|1|2|-1|abc");
  ASSERT_EQ(good.size(), 32u);

  EXPECT_EQ(cipher.decrypt(""), "");
  EXPECT_EQ(cipher.decrypt(good.substr(0, 12)), "");
  EXPECT_EQ(cipher.decrypt(good + "x"), "");
  EXPECT_EQ(PayloadCipher(unhex("c7e0cbc9b0d7bad735313733")).decrypt(good), "");
  EXPECT_EQ(PayloadCipher("other key").decrypt(good), "");
  // A block cut short: n is now larger than what follows.
  EXPECT_EQ(cipher.decrypt(good.substr(0, 16)), "");
  // A block with extra blocks appended: more than 7 bytes of padding.
  EXPECT_EQ(cipher.decrypt(good + good.substr(0, 8)), "");

  // Length fields made by hand: n <= 0, n too large, padding over 7 bytes.
  const struct {
    const char* lengthField;
    std::size_t blockSize;
    bool accepted;
  } cases[] = {
      {"00000000", 8, false},  {"ffffffff", 8, false}, {"00000080", 8, false}, {"05000000", 8, false},
      {"04000000", 8, true},   {"01000000", 8, true},  {"01000000", 16, false}, {"05000000", 16, true},
      {"0c000000", 16, true},  {"0d000000", 16, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lengthField) + " in " + std::to_string(c.blockSize));
    std::string block = unhex(c.lengthField) + std::string(c.blockSize - 4, 'z');
    const std::string plain = cipher.decrypt(cipher.encryptBlocks(block));
    if (c.accepted) {
      const auto n = static_cast<std::size_t>(static_cast<unsigned char>(block[0]));
      EXPECT_EQ(plain, std::string(n, 'z'));
    } else {
      EXPECT_EQ(plain, "");
    }
  }
}

TEST(PayloadCipherKey, EveryKeyTextWorks) {
  // Weak, semi-weak and parity-free keys, long and empty texts.
  const std::string texts[] = {"", "\x01", unhex("fefefefefefefefe"), unhex("1f1f1f1f0e0e0e0e"),
                               std::string(100, '\x80'), kDeliveredKey};
  for (const auto& t : texts) {
    const PayloadCipher cipher(t);
    EXPECT_EQ(cipher.decrypt(cipher.encrypt("fhorder|1|EMS|123")), "fhorder|1|EMS|123");
  }
}

TEST(PayloadCipherKey, OnlyTheFoldMatters) {
  // Two texts with the same fold are the same key; bit 7 of a folded byte is
  // the parity bit DES ignores.
  const std::string sealed = PayloadCipher("abcdefgh").encrypt("ihere|bob");
  EXPECT_EQ(PayloadCipher(std::string("abcdefgh") + std::string(8, '\0')).decrypt(sealed), "ihere|bob");
  EXPECT_EQ(PayloadCipher(unhex("e1") + "bcdefgh").decrypt(sealed), "ihere|bob");
  EXPECT_EQ(PayloadCipher(unhex("e0") + "bcdefgh").decrypt(sealed), "");
}

TEST(PayloadCipherKey, TheShippedSampleIsKnownAlsoUnderAnotherText) {
  const std::string sample(PayloadCipher::kSampleKeyText);
  const std::pair<std::string, bool> table[] = {
      {sample, true},
      {sample + std::string(8, '\0'), true},          // the same fold
      {unhex("47") + sample.substr(1), true},         // bit 7 of a folded byte: parity
      {sample.substr(0, sample.size() - 1) + "3", false},
      {"k", false},
      {"", false},
  };
  for (const auto& [text, isSample] : table) EXPECT_EQ(PayloadCipher::isSampleKeyText(text), isSample) << hex(text);
}

}  // namespace
