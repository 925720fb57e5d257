#include "protocol/des_blocks.h"

#include <bit>

namespace proto {

namespace {

// The standard's definitions. Bit numbers count from 1, the most
// significant bit of the first byte; S-boxes are four rows of sixteen.
constexpr std::uint8_t kIp[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                                  62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                                  57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                                  61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
constexpr std::uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                 2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
constexpr std::uint8_t kPc1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                   10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                   63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                   14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
constexpr std::uint8_t kPc2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                                   26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                                   51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
constexpr std::uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
constexpr std::uint8_t kS[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,  0, 15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5,  3,  8,  4,  1,  14, 8,  13, 6, 2, 11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0, 6, 13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0,  5,  10, 3,  13, 4, 7, 15, 2,
     8,  14, 12, 0,  1,  10, 6,  9,  11, 5, 0,  14, 7,  11, 10, 4,  13, 1,  5, 8, 12, 6,
     9,  3,  2,  15, 13, 8,  10, 1,  3,  15, 4, 2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6,  3,  15, 5,  1, 13, 12, 7,  11, 4,  2,  8,  13, 7, 0,  9, 3,  4,
     6,  10, 2,  8,  5,  14, 12, 11, 15, 1, 13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2,  12,
     5,  10, 14, 7,  1,  10, 13, 0,  6,  9, 8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2,  8, 5,  11, 12, 4, 15, 13, 8, 11, 5, 6,  15,
     0,  3,  4,  7,  2,  12, 1,  10, 14, 9,  10, 6,  9,  0, 12, 11, 7, 13, 15, 1, 3,  14,
     5,  2,  8,  4,  3,  15, 0,  6,  10, 1,  13, 8, 9,  4,  5,  11, 12, 7, 2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0, 14, 9,  14, 11, 2, 12, 4,  7,
     13, 1,  5,  0,  15, 10, 3,  9,  8,  6,  4,  2,  1,  11, 10, 13, 7, 8,  15, 9, 12, 5,
     6,  3,  0,  14, 11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0, 9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9, 2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11, 10, 15, 4, 2, 7,  12,
     9,  5,  6,  1,  13, 14, 0,  11, 3,  8,  9,  14, 15, 5, 2,  8,  12, 3,  7, 0, 4,  10,
     1,  13, 11, 6,  4,  3,  2,  12, 9,  5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
    {4,  11, 2,  14, 15, 0, 8,  13, 3,  12, 9,  7,  5,  10, 6,  1,  13, 0,  11, 7, 4,  9,
     1,  10, 14, 3,  5,  12, 2,  15, 8,  6,  1,  4,  11, 13, 12, 3,  7, 14, 10, 15, 6,  8,
     0,  5,  9,  2,  6,  11, 13, 8,  1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8, 4,  6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,  1,  15, 13, 8, 10, 3,
     7,  4,  12, 5, 6,  11, 0,  14, 9,  2,  7,  11, 4,  1,  9,  12, 14, 2, 0,  6, 10, 13,
     15, 3,  5,  8, 2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5, 6,  11}};

// Output bit i of a permutation is input bit table[i - 1].
template <std::size_t N>
constexpr std::uint64_t permute(std::uint64_t in, int inBits, const std::uint8_t (&table)[N]) {
  std::uint64_t out = 0;
  for (std::size_t i = 0; i < N; ++i) out = out << 1 | ((in >> (inBits - table[i])) & 1);
  return out;
}

// The halves are kept rotated left by one bit, which puts the six-bit groups
// of the expansion E at fixed places: groups 8, 6, 4, 2 (S8 ... S2) in the
// bytes of the right half from the bottom up, groups 7, 5, 3, 1 in the bytes
// of the right half rotated right by four.

// S-box j combined with P, its output rotated like the halves: indexed by
// the byte that holds the group (E bits xor key bits, the first the most
// significant) in its low six bits. The top two bits belong to the next
// group and are ignored, so a byte needs no mask (8 KiB in all, within the
// first-level cache).
constexpr std::array<std::array<std::uint32_t, 256>, 8> makeSpTables() {
  std::array<std::array<std::uint32_t, 256>, 8> sp{};
  for (int j = 0; j < 8; ++j) {
    for (unsigned x = 0; x < 256; ++x) {
      const unsigned row = (x >> 4 & 2) | (x & 1), column = x >> 1 & 15;
      const std::uint64_t beforeP = std::uint64_t{kS[j][row * 16 + column]} << (28 - 4 * j);
      sp[j][x] = std::rotl(static_cast<std::uint32_t>(permute(beforeP, 32, kP)), 1);
    }
  }
  return sp;
}
alignas(64) constexpr auto kSp = makeSpTables();

// a's bits under `mask` after a shift right by `shift` trade places with b's.
constexpr void swapBits(std::uint32_t& a, std::uint32_t& b, int shift, std::uint32_t mask) {
  const std::uint32_t t = ((a >> shift) ^ b) & mask;
  b ^= t;
  a ^= t << shift;
}

// IP by five such swaps: the standard halves, each rotated left by one.
constexpr void initialPermutation(std::uint32_t& l, std::uint32_t& r) {
  swapBits(l, r, 4, 0x0f0f0f0f);
  swapBits(l, r, 16, 0x0000ffff);
  swapBits(r, l, 2, 0x33333333);
  swapBits(r, l, 8, 0x00ff00ff);
  r = std::rotl(r, 1);
  swapBits(l, r, 0, 0xaaaaaaaa);
  l = std::rotl(l, 1);
}

// The same steps undone in reverse order: IP's inverse, from rotated halves.
constexpr void finalPermutation(std::uint32_t& l, std::uint32_t& r) {
  l = std::rotr(l, 1);
  swapBits(l, r, 0, 0xaaaaaaaa);
  r = std::rotr(r, 1);
  swapBits(r, l, 8, 0x00ff00ff);
  swapBits(r, l, 2, 0x33333333);
  swapBits(l, r, 16, 0x0000ffff);
  swapBits(l, r, 4, 0x0f0f0f0f);
}

// The swaps are checked against the table on every single bit (both are
// linear, so that covers every block).
constexpr bool permutationsMatchTheTable() {
  for (int bit = 0; bit < 64; ++bit) {
    const std::uint64_t in = std::uint64_t{1} << bit;
    std::uint32_t l = static_cast<std::uint32_t>(in >> 32), r = static_cast<std::uint32_t>(in);
    initialPermutation(l, r);
    const std::uint64_t ip = permute(in, 64, kIp);
    if (l != std::rotl(static_cast<std::uint32_t>(ip >> 32), 1) || r != std::rotl(static_cast<std::uint32_t>(ip), 1))
      return false;
    finalPermutation(l, r);
    if ((std::uint64_t{l} << 32 | r) != in) return false;
  }
  return true;
}
static_assert(permutationsMatchTheTable());

inline std::uint32_t loadBe(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

inline void storeBe(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

// The round function of the rotated right half with one round's two words.
inline std::uint32_t feistel(std::uint32_t r, const std::uint32_t* key) {
  const std::uint32_t t = r ^ key[0];
  const std::uint32_t u = std::rotr(r, 4) ^ key[1];
  return kSp[7][t & 255] ^ kSp[5][t >> 8 & 255] ^ kSp[3][t >> 16 & 255] ^ kSp[1][t >> 24] ^ kSp[6][u & 255] ^
         kSp[4][u >> 8 & 255] ^ kSp[2][u >> 16 & 255] ^ kSp[0][u >> 24];
}

// N blocks through the sixteen rounds together: their table loads overlap.
// The loops over the blocks must be unrolled for that (-O2 would not).
template <std::size_t N, bool kDecrypt>
inline void cipherBlocks(const std::uint32_t* keys, std::uint8_t* out, const std::uint8_t* in) {
  std::uint32_t l[N], r[N];
#pragma GCC unroll 8
  for (std::size_t b = 0; b < N; ++b) {
    l[b] = loadBe(in + 8 * b);
    r[b] = loadBe(in + 8 * b + 4);
    initialPermutation(l[b], r[b]);
  }
  for (int round = 0; round < 16; round += 2) {
    const std::uint32_t* first = keys + 2 * (kDecrypt ? 15 - round : round);
    const std::uint32_t* second = keys + 2 * (kDecrypt ? 14 - round : round + 1);
#pragma GCC unroll 8
    for (std::size_t b = 0; b < N; ++b) l[b] ^= feistel(r[b], first);
#pragma GCC unroll 8
    for (std::size_t b = 0; b < N; ++b) r[b] ^= feistel(l[b], second);
  }
  // The last round's halves leave swapped.
#pragma GCC unroll 8
  for (std::size_t b = 0; b < N; ++b) {
    finalPermutation(r[b], l[b]);
    storeBe(out + 8 * b, r[b]);
    storeBe(out + 8 * b + 4, l[b]);
  }
}

constexpr std::size_t kSideBySide = 4;

template <bool kDecrypt>
void cipherAll(const std::uint32_t* keys, std::size_t blocks, std::uint8_t* out, const std::uint8_t* in) {
  std::size_t i = 0;
  for (; i + kSideBySide <= blocks; i += kSideBySide)
    cipherBlocks<kSideBySide, kDecrypt>(keys, out + 8 * i, in + 8 * i);
  for (; i < blocks; ++i) cipherBlocks<1, kDecrypt>(keys, out + 8 * i, in + 8 * i);
}

}  // namespace

DesBlocks::DesBlocks(const std::array<std::uint8_t, 8>& key) {
  std::uint64_t k = 0;
  for (std::uint8_t b : key) k = k << 8 | b;
  const std::uint64_t cd = permute(k, 64, kPc1);
  std::uint32_t c = static_cast<std::uint32_t>(cd >> 28), d = static_cast<std::uint32_t>(cd & 0x0fffffff);
  auto rotate28 = [](std::uint32_t v, int n) { return (v << n | v >> (28 - n)) & 0x0fffffff; };
  for (int round = 0; round < 16; ++round) {
    c = rotate28(c, kShifts[round]);
    d = rotate28(d, kShifts[round]);
    const std::uint64_t subkey = permute(std::uint64_t{c} << 28 | d, 56, kPc2);
    auto group = [&](int j) { return static_cast<std::uint32_t>(subkey >> (42 - 6 * j) & 63); };
    keys_[2 * round] = group(7) | group(5) << 8 | group(3) << 16 | group(1) << 24;
    keys_[2 * round + 1] = group(6) | group(4) << 8 | group(2) << 16 | group(0) << 24;
  }
}

void DesBlocks::encrypt(std::size_t blocks, std::uint8_t* out, const std::uint8_t* in) const {
  cipherAll<false>(keys_.data(), blocks, out, in);
}

void DesBlocks::decrypt(std::size_t blocks, std::uint8_t* out, const std::uint8_t* in) const {
  cipherAll<true>(keys_.data(), blocks, out, in);
}

}  // namespace proto
