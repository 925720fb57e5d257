#include "protocol/des_blocks.h"

#include <gtest/gtest.h>
#include <nettle/des.h>

#include <random>
#include <string>
#include <vector>

#include "tests/protocol/test_bytes.h"

using prototest::hex;
using prototest::unhex;
using proto::DesBlocks;

namespace {

std::array<std::uint8_t, 8> keyOf(std::string_view keyHex) {
  const std::string bytes = unhex(keyHex);
  std::array<std::uint8_t, 8> key{};
  std::copy(bytes.begin(), bytes.end(), key.begin());
  return key;
}

std::vector<std::uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }
std::string textOf(const std::vector<std::uint8_t>& v) { return {v.begin(), v.end()}; }

// The classic published vectors: the textbook example, FIPS 81's ECB
// example, and single blocks of the NBS validation sets.
TEST(DesBlocks, KnownAnswers) {
  const struct {
    const char *key, *plain, *cipher;
  } vectors[] = {
      {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
      {"0123456789abcdef", "4e6f77206973207468652074696d6520666f7220616c6c20",
       "3fa40e8a984d48156a271787ab8883f9893d51ec4b563b53"},
      {"0000000000000000", "0000000000000000", "8ca64de9c1b123a7"},
      {"ffffffffffffffff", "ffffffffffffffff", "7359b2163e4edc58"},
      {"7ca110454a1a6e57", "01a1d6d039776742", "690f5b0d9a26939b"},
      {"0101010101010101", "8000000000000000", "95f8a5e5dd31d900"},
      {"0e329232ea6d0d73", "8787878787878787", "0000000000000000"},
  };
  for (const auto& v : vectors) {
    SCOPED_TRACE(v.key);
    const DesBlocks des(keyOf(v.key));
    auto data = bytesOf(unhex(v.plain));
    des.encrypt(data.size() / 8, data.data(), data.data());
    EXPECT_EQ(hex(textOf(data)), v.cipher);
    des.decrypt(data.size() / 8, data.data(), data.data());
    EXPECT_EQ(hex(textOf(data)), v.plain);
  }
}

// Random keys (and the weak and semi-weak ones, and keys with wrong parity)
// over buffers of 1 to 13 blocks, so the blocks that go through the rounds
// side by side and the tail after them are all covered: byte for byte what
// nettle makes of them, in place, out of place and shifted back by 4 bytes.
TEST(DesBlocks, MatchesNettleOverRandomKeysAndLengths) {
  std::mt19937_64 random(20270102);
  std::vector<std::array<std::uint8_t, 8>> keys = {
      keyOf("0101010101010101"), keyOf("fefefefefefefefe"), keyOf("e0e0e0e0f1f1f1f1"), keyOf("1f1f1f1f0e0e0e0e"),
      keyOf("01fe01fe01fe01fe"), keyOf("e0fee0fef1fef1fe"), keyOf("0000000000000000"), keyOf("ffffffffffffffff")};
  for (int i = 0; i < 200; ++i) {
    std::array<std::uint8_t, 8> key;
    for (auto& b : key) b = static_cast<std::uint8_t>(random());
    keys.push_back(key);
  }
  for (std::size_t k = 0; k < keys.size(); ++k) {
    des_ctx nettle;
    des_set_key(&nettle, keys[k].data());  // 0 for weak keys, but keyed all the same
    const DesBlocks des(keys[k]);
    const std::size_t blocks = 1 + k % 13;
    SCOPED_TRACE(hex(std::string(keys[k].begin(), keys[k].end())) + " blocks " + std::to_string(blocks));
    std::vector<std::uint8_t> in(8 * blocks), expected(in.size()), out(in.size());
    for (auto& b : in) b = static_cast<std::uint8_t>(random());

    des_encrypt(&nettle, in.size(), expected.data(), in.data());
    des.encrypt(blocks, out.data(), in.data());
    EXPECT_EQ(out, expected);
    // Shifted: the blocks read from 4 bytes after where they are written.
    std::vector<std::uint8_t> shifted(4, 0);
    shifted.insert(shifted.end(), in.begin(), in.end());
    des.encrypt(blocks, shifted.data(), shifted.data() + 4);
    EXPECT_EQ(std::vector<std::uint8_t>(shifted.begin(), shifted.end() - 4), expected);

    des_decrypt(&nettle, in.size(), expected.data(), in.data());
    out = in;
    des.decrypt(blocks, out.data(), out.data());
    EXPECT_EQ(out, expected);
  }
}

}  // namespace
