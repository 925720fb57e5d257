#include "protocol/framing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace proto::frame;

namespace {

MessageId id(const char* s) { return {s[0], s[1], s[2], s[3]}; }

std::string data(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 31 + 7);
  return s;
}

// Every chunk header of a wire form, in order.
std::vector<ChunkHeader> headersOf(const std::string& wire) {
  std::vector<ChunkHeader> out;
  std::size_t at = 0;
  while (at < wire.size()) {
    auto h = readHeader(wire.data() + at);
    EXPECT_TRUE(h.has_value());
    if (!h) break;
    out.push_back(*h);
    at += kHeaderSize + static_cast<std::size_t>(h->length);
  }
  EXPECT_EQ(at, wire.size());
  return out;
}

std::string rawHeader(const char* magic, const char* ids, std::int32_t total, std::int32_t index,
                      std::int32_t length) {
  std::string h(kHeaderSize, '\0');
  writeHeader({id(ids), total, index, length}, h.data());
  std::memcpy(h.data(), magic, 4);
  return h;
}

struct Fed {
  std::vector<Message> messages;
  FrameDecoder::Status last = FrameDecoder::Status::Ok;
};

Fed feedAll(FrameDecoder& d, const std::vector<std::string>& reads) {
  Fed f;
  for (const auto& r : reads) {
    f.last = d.feed(r, f.messages);
    if (f.last == FrameDecoder::Status::Lost) break;
  }
  return f;
}

// Reads fed in turn, the status after the last and the messages delivered.
struct ReadCase {
  const char* what;
  std::vector<std::string> reads;
  FrameDecoder::Status status;
  std::vector<std::string> expect;
};

void expectReads(FrameDecoder& d, const ReadCase& c) {
  const Fed f = feedAll(d, c.reads);
  EXPECT_EQ(f.last, c.status) << c.what;
  ASSERT_EQ(f.messages.size(), c.expect.size()) << c.what;
  for (std::size_t i = 0; i < c.expect.size(); ++i) EXPECT_EQ(f.messages[i].data, c.expect[i]) << c.what;
}

}  // namespace

TEST(ChunkEncoding, OneByteMessageIsOneChunkOf21Bytes) {
  const std::string wire = encodeMessage(id("0011"), "x");
  ASSERT_EQ(wire.size(), 41u);
  EXPECT_EQ(wire.substr(0, 8), "EMSG0011");
  const auto hs = headersOf(wire);
  ASSERT_EQ(hs.size(), 1u);
  EXPECT_EQ(hs[0].total, 21);
  EXPECT_EQ(hs[0].index, 0);
  EXPECT_EQ(hs[0].length, 21);
  EXPECT_EQ(wire.substr(20), "<Msg0011>1</Msg0011>x");
  // Little-endian on the wire.
  EXPECT_EQ(wire.substr(8, 4), std::string("\x15\0\0\0", 4));
}

TEST(ChunkEncoding, ChunkBoundaries) {
  struct Case {
    std::size_t inner;
    std::vector<std::int32_t> lengths;
  } cases[] = {
      {8192, {8192}},
      {8193, {8192, 1}},
      {3 * 8192, {8192, 8192, 8192}},
      {3 * 8192 + 5, {8192, 8192, 8192, 5}},
  };
  for (const auto& c : cases) {
    // The inner header is 19 characters plus the digits of the data length.
    std::size_t dataLen = 0;
    for (std::size_t digits = 1; digits < 10; ++digits)
      if (innerLength(c.inner - 19 - digits) == c.inner) dataLen = c.inner - 19 - digits;
    ASSERT_EQ(innerLength(dataLen), c.inner);
    const std::string d = data(dataLen);
    const std::string wire = encodeMessage(id("0123"), d);
    const auto hs = headersOf(wire);
    ASSERT_EQ(hs.size(), c.lengths.size()) << c.inner;
    for (std::size_t i = 0; i < hs.size(); ++i) {
      EXPECT_EQ(hs[i].id, id("0123"));
      EXPECT_EQ(hs[i].total, static_cast<std::int32_t>(c.inner));
      EXPECT_EQ(hs[i].index, static_cast<std::int32_t>(i));
      EXPECT_EQ(hs[i].length, c.lengths[i]);
    }
    FrameDecoder dec;
    std::vector<Message> out;
    ASSERT_EQ(dec.feed(wire, out), FrameDecoder::Status::Ok);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].data, d);
    EXPECT_EQ(dec.bufferedBytes(), 0u);
  }
}

TEST(ChunkEncoding, SharedBytesWithAnIdInTheirPlacesAreThatIdsMessage) {
  for (std::size_t size : {1u, 9u, 10u, 8192u - 23, 8192u - 22, 8192u * 3 + 5, 100000u, 1u << 20}) {
    const std::string data(size, 'x');
    const SharedWire shared = encodeShared(data);
    for (unsigned n : {5u, 9u, 1234u}) {
      std::string wire = shared.wire;
      const MessageId id = idFromNumber(n);
      for (std::size_t place : shared.idPlaces) wire.replace(place, 4, id.data(), 4);
      EXPECT_TRUE(wire == encodeMessage(id, data)) << size << " " << n;
    }
  }
}

TEST(ChunkEncoding, SizeLimitOfOneMessage) {
  const std::size_t largest = static_cast<std::size_t>(kMaxTotal) - 27;  // 8 digits
  EXPECT_EQ(innerLength(largest), static_cast<std::size_t>(kMaxTotal));
  EXPECT_TRUE(fitsInFrame(largest));
  EXPECT_FALSE(fitsInFrame(largest + 1));
  EXPECT_TRUE(fitsInFrame(0));
}

TEST(MessageIds, CountersOfBothSides) {
  DeskIdCounter desk;
  EXPECT_EQ(idText(desk.next()), "0011");
  EXPECT_EQ(idText(desk.next()), "0012");
  for (int i = 13; i < 9999; ++i) desk.next();
  EXPECT_EQ(idText(desk.next()), "9999");
  EXPECT_EQ(idText(desk.next()), "0010");
  EXPECT_EQ(idText(desk.next()), "0011");

  HubIdCounter hub;
  std::string seq;
  for (int i = 0; i < 7; ++i) seq += idText(hub.next()) + " ";
  EXPECT_EQ(seq, "0006 0007 0008 0009 0005 0006 0007 ");

  EXPECT_EQ(idText(idFromNumber(12345)), "2345");
  EXPECT_EQ(idText(idFromNumber(7)), "0007");
}

TEST(ReplyAddresses, FormatAndParse) {
  EXPECT_EQ(formatReplyAddress({1234, id("0042")}), "1234#0042");
  struct Case {
    const char* text;
    bool ok;
    long long conn;
    const char* ids;
  } cases[] = {
      {"1234#0042", true, 1234, "0042"},
      {"7#0011tail", true, 7, "0011"},
      {"#0042", false, 0, ""},
      {"12a#0042", false, 0, ""},
      {"1234", false, 0, ""},
      {"1234#004", false, 0, ""},
      {"", false, 0, ""},
      {"99999999999999999999#0042", false, 0, ""},
  };
  for (const auto& c : cases) {
    const auto a = parseReplyAddress(c.text);
    ASSERT_EQ(a.has_value(), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(a->connection, c.conn) << c.text;
    EXPECT_EQ(a->id, id(c.ids)) << c.text;
  }
  // A reply to 1234#0042 carries 0042 in every chunk.
  const auto a = parseReplyAddress("1234#0042");
  const auto hs = headersOf(encodeMessage(a->id, data(20000)));
  ASSERT_EQ(hs.size(), 3u);
  for (const auto& h : hs) EXPECT_EQ(h.id, id("0042"));
}

TEST(ChunkHeaders, RefusedFields) {
  struct Case {
    const char* what;
    std::string header;
    bool ok;
  } cases[] = {
      {"good", rawHeader("EMSG", "0011", 100, 0, 100), true},
      {"bad magic", rawHeader("EMSH", "0011", 100, 0, 100), false},
      {"negative total", rawHeader("EMSG", "0011", -1, 0, 100), false},
      {"total at limit", rawHeader("EMSG", "0011", kMaxTotal, 0, 8192), true},
      {"total over limit", rawHeader("EMSG", "0011", kMaxTotal + 1, 0, 8192), false},
      {"chunk length 0", rawHeader("EMSG", "0011", 100, 0, 0), false},
      {"chunk length 8193", rawHeader("EMSG", "0011", 100000, 0, 8193), false},
      {"negative chunk length", rawHeader("EMSG", "0011", 100, 0, -5), false},
  };
  for (const auto& c : cases) EXPECT_EQ(readHeader(c.header.data()).has_value(), c.ok) << c.what;
}

TEST(FrameDecoderReads, SplitsAndJoins) {
  const std::string a = encodeMessage(id("0011"), "first");
  const std::string b = encodeMessage(id("0012"), "second");
  const std::string big = encodeMessage(id("0013"), data(20000));
  struct Case {
    const char* what;
    std::vector<std::string> reads;
    std::vector<std::string> expect;
  } cases[] = {
      {"header split across reads", {a.substr(0, 7), a.substr(7, 10), a.substr(17)}, {"first"}},
      {"payload split", {a.substr(0, 25), a.substr(25)}, {"first"}},
      {"two chunks in one read", {a + b}, {"first", "second"}},
      {"second chunk starts in the first read", {a + b.substr(0, 3), b.substr(3)}, {"first", "second"}},
      {"byte by byte",
       [&] {
         std::vector<std::string> v;
         for (char c : a) v.emplace_back(1, c);
         return v;
       }(),
       {"first"}},
      {"multi-chunk in 10240-byte reads",
       [&] {
         std::vector<std::string> v;
         for (std::size_t i = 0; i < big.size(); i += kReadSize) v.push_back(big.substr(i, kReadSize));
         return v;
       }(),
       {data(20000)}},
  };
  for (const auto& c : cases) {
    FrameDecoder d;
    const Fed f = feedAll(d, c.reads);
    EXPECT_EQ(f.last, FrameDecoder::Status::Ok) << c.what;
    ASSERT_EQ(f.messages.size(), c.expect.size()) << c.what;
    for (std::size_t i = 0; i < c.expect.size(); ++i) EXPECT_EQ(f.messages[i].data, c.expect[i]) << c.what;
    EXPECT_EQ(d.bufferedBytes(), 0u) << c.what;
  }
}

TEST(FrameDecoderReads, BadHeadersAtStartAndAfterAChunk) {
  const std::string a = encodeMessage(id("0011"), "first");
  const std::string b = encodeMessage(id("0012"), "second");
  const std::string junk(24, 'j');
  const std::string huge = rawHeader("EMSG", "0011", kMaxTotal + 1, 0, 10) + "0123456789";
  using S = FrameDecoder::Status;
  const ReadCase cases[] = {
      // Discarded with the rest of the read; the connection stays.
      {"bad magic at the start", {junk + a, b}, S::Ok, {"second"}},
      {"disconnect notice", {std::string(kDisconnectNotice)}, S::Ok, {}},
      {"oversized total at the start", {huge, a}, S::Ok, {"first"}},
      {"chunk length 0 at the start", {rawHeader("EMSG", "0011", 10, 0, 0), a}, S::Ok, {"first"}},
      // Right behind a complete chunk: the connection is lost.
      {"bad magic after a chunk", {a + junk}, S::Lost, {"first"}},
      {"oversized total after a chunk", {a + huge}, S::Lost, {"first"}},
      {"notice after a chunk", {a + std::string(kDisconnectNotice)}, S::Lost, {"first"}},
      // A header finished only by the next read counts as the start of a read.
      {"bad magic completed by the next read", {a + junk.substr(0, 5), junk.substr(5), b}, S::Ok,
       {"first", "second"}},
  };
  for (const auto& c : cases) {
    FrameDecoder d;
    expectReads(d, c);
  }
}

// The limit is on what a header announces, wherever it stands: the
// connection is lost before any of that message is gathered.
TEST(FrameDecoderReads, TotalOverTheLimitIsLost) {
  constexpr std::int32_t kLimit = 1000;
  const std::string a = encodeMessage(id("0011"), "first");
  const std::string atLimit = encodeMessage(id("0012"), data(978));  // 19 + 3 + 978 bytes
  ASSERT_EQ(headersOf(atLimit)[0].total, kLimit);
  const std::string over = encodeMessage(id("0013"), data(979));
  const std::string overHeader = over.substr(0, kHeaderSize);
  using S = FrameDecoder::Status;
  const ReadCase cases[] = {
      {"total at the limit", {atLimit, a}, S::Ok, {data(978), "first"}},
      {"over at the start of a read", {over}, S::Lost, {}},
      {"over behind a complete chunk", {a + over}, S::Lost, {"first"}},
      {"over with only the header in", {overHeader}, S::Lost, {}},
      {"over with the header split", {a + overHeader.substr(0, 9), overHeader.substr(9)}, S::Lost, {"first"}},
  };
  for (const auto& c : cases) {
    FrameDecoder d;
    d.setTotalLimit(kLimit);
    expectReads(d, c);
    EXPECT_EQ(d.bufferedBytes(), 0u) << c.what;
    EXPECT_LE(d.reservedBytes(), 2 * kReadSize) << c.what;
  }

  // Raised between messages: the next header may announce up to the new limit.
  FrameDecoder d;
  d.setTotalLimit(kLimit);
  std::vector<Message> out;
  ASSERT_EQ(d.feed(atLimit, out), S::Ok);
  d.setTotalLimit(kMaxTotal);
  const std::string big = encodeMessage(id("0014"), data(300000));
  for (std::size_t i = 0; i < big.size(); i += kReadSize) ASSERT_EQ(d.feed(big.substr(i, kReadSize), out), S::Ok);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].data, data(300000));
}

TEST(FrameDecoderReassembly, ChunkSequenceRules) {
  const std::string d = data(20000);
  const std::string wire = encodeMessage(id("0011"), d);
  const std::string two = encodeMessage(id("0011"), data(8170));
  const auto chunkOf = [](const std::string& wire, std::size_t i) {
    std::size_t at = 0;
    for (std::size_t k = 0;; ++k) {
      const auto h = readHeader(wire.data() + at);
      const std::size_t n = kHeaderSize + static_cast<std::size_t>(h->length);
      if (k == i) return wire.substr(at, n);
      at += n;
    }
  };
  const auto chunk = [&](std::size_t i) { return chunkOf(wire, i); };
  const auto twoChunk = [&](std::size_t i) { return chunkOf(two, i); };
  const std::string other = encodeMessage(id("0012"), "other");
  auto withIndex = [](std::string c, std::int32_t index) {
    auto h = *readHeader(c.data());
    h.index = index;
    writeHeader(h, c.data());
    return c;
  };
  auto withTotal = [](std::string c, std::int32_t total) {
    auto h = *readHeader(c.data());
    h.total = total;
    writeHeader(h, c.data());
    return c;
  };
  struct Case {
    const char* what;
    std::vector<std::string> reads;
    std::vector<std::string> expect;
  } cases[] = {
      {"in order", {chunk(0), chunk(1), chunk(2)}, {d}},
      {"another message in between drops the partial one", {chunk(0), other, chunk(1), chunk(2)}, {"other"}},
      {"a repeated chunk restarts", {chunk(0), chunk(0), chunk(1), chunk(2)}, {d}},
      {"a skipped index drops", {chunk(0), chunk(2), other}, {"other"}},
      {"a changed total drops", {chunk(0), withTotal(chunk(1), 30000), chunk(2), other}, {"other"}},
      {"chunks past the total drop", {withTotal(chunk(0), 100), withIndex(chunk(1), 1), other}, {"other"}},
      {"index overflow does not wrap", {withIndex(twoChunk(0), INT32_MAX), withIndex(twoChunk(1), INT32_MIN)}, {}},
      {"two chunks", {twoChunk(0), twoChunk(1)}, {data(8170)}},
  };
  for (const auto& c : cases) {
    FrameDecoder dec;
    const Fed f = feedAll(dec, c.reads);
    EXPECT_EQ(f.last, FrameDecoder::Status::Ok) << c.what;
    ASSERT_EQ(f.messages.size(), c.expect.size()) << c.what;
    for (std::size_t i = 0; i < c.expect.size(); ++i) EXPECT_EQ(f.messages[i].data, c.expect[i]) << c.what;
  }
}

TEST(FrameDecoderReassembly, SilenceResetDropsPartialMessage) {
  const std::string wire = encodeMessage(id("0011"), data(20000));
  FrameDecoder d;
  std::vector<Message> out;
  d.feed(wire.substr(0, 9000), out);
  EXPECT_GT(d.bufferedBytes(), 0u);
  d.silenceReset();
  EXPECT_EQ(d.bufferedBytes(), 0u);
  // The rest of the old message is dropped, the next one arrives.
  d.feed(wire.substr(9000), out);
  d.feed(encodeMessage(id("0012"), "next"), out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].data, "next");
}

TEST(FrameDecoderReassembly, MemoryFollowsWhatArrived) {
  // 64 MiB announced, a few KiB sent: what is reserved follows what arrived.
  const std::string start = "<Msg0011>67108836</Msg0011>" + std::string(8192 - 28, 'a');
  FrameDecoder d;
  std::vector<Message> out;
  for (int i = 0; i < 4; ++i)
    d.feed(rawHeader("EMSG", "0011", kMaxTotal, i, 8192 - (i == 0 ? 1 : 0)) + (i == 0 ? start : std::string(8192, 'b')), out);
  EXPECT_TRUE(out.empty());
  EXPECT_GT(d.bufferedBytes(), 30000u);
  EXPECT_LT(d.reservedBytes(), 1u << 20);
  // A message whose inner header is broken is not stored at all.
  FrameDecoder bad;
  bad.feed(rawHeader("EMSG", "0011", kMaxTotal, 0, 8192) + std::string(8192, 'x'), out);
  EXPECT_LT(bad.reservedBytes(), 100u);
}

TEST(InnerMessages, ReadingRules) {
  struct Case {
    const char* what;
    std::string inner;
    bool ok;
    const char* ids;
    std::string data;
  } cases[] = {
      {"plain", "<Msg0011>5</Msg0011>hello", true, "0011", "hello"},
      {"trailing bytes ignored", "<Msg0011>2</Msg0011>hello", true, "0011", "he"},
      {"closing tag unchecked", "<Msg0011>3<xxxxxxxxxabc", true, "0011", "abc"},
      {"byte 8 unchecked", "<Msg0011#3</Msg0011>abc", true, "0011", "abc"},
      {"zero data", "<Msg0011>0</Msg0011>", true, "0011", ""},
      {"data short", "<Msg0011>6</Msg0011>hello", false, "", ""},
      {"19 bytes", "<Msg0011></Msg0011>", false, "", ""},
      {"no <Msg", "<Msh0011>5</Msg0011>hello", false, "", ""},
      {"non-digit length", "<Msg0011>5a</Msg0011>hello", false, "", ""},
      {"no length digits", "<Msg0011><</Msg0011>hello", false, "", ""},
      {"no closing <", "<Msg0011>5555555555555555555", false, "", ""},
      {"huge length", "<Msg0011>99999999999999999999999999</Msg0011>x", false, "", ""},
  };
  for (const auto& c : cases) {
    const auto m = readInnerMessage(c.inner);
    ASSERT_EQ(m.has_value(), c.ok) << c.what;
    if (!c.ok) continue;
    EXPECT_EQ(m->id, id(c.ids)) << c.what;
    EXPECT_EQ(m->data, c.data) << c.what;
  }
  EXPECT_EQ(innerMessage(id("0011"), "hello"), "<Msg0011>5</Msg0011>hello");
  // An id echoed from a peer travels as its four bytes, zeros included.
  const MessageId odd{'<', '\0', 'a', '\0'};
  const auto back = readInnerMessage(innerMessage(odd, "data"));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->id, odd);
  EXPECT_EQ(back->data, "data");
}

TEST(InnerMessages, BadInnerMessageIsDroppedAndReadingGoesOn) {
  std::string bad = "<Msg0011>9</Msg0011>abc";
  std::string wire(kHeaderSize, '\0');
  writeHeader({id("0011"), static_cast<std::int32_t>(bad.size()), 0, static_cast<std::int32_t>(bad.size())},
              wire.data());
  wire += bad;
  wire += encodeMessage(id("0012"), "fine");
  FrameDecoder d;
  std::vector<Message> out;
  EXPECT_EQ(d.feed(wire, out), FrameDecoder::Status::Ok);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].data, "fine");
  EXPECT_EQ(out[0].id, id("0012"));
}
