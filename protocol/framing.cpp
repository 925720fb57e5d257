#include "protocol/framing.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "protocol/byte_order.h"

namespace proto::frame {
using detail::getLe32;
using detail::putLe32;

namespace {

constexpr char kMagic[4] = {'E', 'M', 'S', 'G'};
// A first reservation for a gathered message; it grows with what arrives,
// not with what the header announces.
constexpr std::size_t kFirstReserve = 64 * 1024;

std::size_t decimalDigits(std::size_t n) {
  std::size_t d = 1;
  while (n >= 10) { n /= 10; ++d; }
  return d;
}

// "<Msg%s>%ld</Msg%s>", built by hand: an id echoed from a peer may hold a
// zero byte, which %s would cut short.
std::string innerHeaderText(const MessageId& id, std::size_t dataLength) {
  const std::string ids = idText(id);
  return "<Msg" + ids + ">" + std::to_string(dataLength) + "</Msg" + ids + ">";
}

}  // namespace

std::string idText(const MessageId& id) { return std::string(id.data(), id.size()); }

MessageId idFromNumber(unsigned n) {
  MessageId id;
  n %= 10000;
  for (int i = 3; i >= 0; --i) {
    id[static_cast<std::size_t>(i)] = static_cast<char>('0' + n % 10);
    n /= 10;
  }
  return id;
}

void writeHeader(const ChunkHeader& h, char* out) {
  std::memcpy(out, kMagic, 4);
  std::memcpy(out + 4, h.id.data(), 4);
  putLe32(out + 8, h.total);
  putLe32(out + 12, h.index);
  putLe32(out + 16, h.length);
}

std::optional<ChunkHeader> readHeader(const char* in) {
  if (std::memcmp(in, kMagic, 4) != 0) return std::nullopt;
  ChunkHeader h;
  std::memcpy(h.id.data(), in + 4, 4);
  h.total = getLe32(in + 8);
  h.index = getLe32(in + 12);
  h.length = getLe32(in + 16);
  if (h.total < 0 || h.total > kMaxTotal) return std::nullopt;
  if (h.length < 1 || h.length > kMaxChunk) return std::nullopt;
  return h;
}

std::size_t innerLength(std::size_t dataLength) {
  return 19 + decimalDigits(dataLength) + dataLength;
}

std::size_t wireLength(std::size_t dataLength) {
  const std::size_t inner = innerLength(dataLength);
  return inner + kHeaderSize * ((inner + kMaxChunk - 1) / kMaxChunk);
}

bool fitsInFrame(std::size_t dataLength) {
  return dataLength <= static_cast<std::size_t>(kMaxTotal) &&
         innerLength(dataLength) <= static_cast<std::size_t>(kMaxTotal);
}

std::string innerMessage(const MessageId& id, std::string_view data) {
  std::string s = innerHeaderText(id, data.size());
  s.append(data);
  return s;
}

void encodeMessage(const MessageId& id, std::string_view data, std::string& out) {
  const std::string head = innerHeaderText(id, data.size());
  const std::size_t total = head.size() + data.size();
  const std::size_t chunks = (total + kMaxChunk - 1) / kMaxChunk;
  std::size_t at = out.size();
  out.resize(at + total + chunks * kHeaderSize);
  char* dst = out.data();
  // The inner header is shorter than one chunk, so only chunk 0 mixes it
  // with data.
  std::size_t offset = 0;
  for (std::size_t i = 0; i < chunks; ++i) {
    const std::size_t len = std::min<std::size_t>(kMaxChunk, total - offset);
    writeHeader({id, static_cast<std::int32_t>(total), static_cast<std::int32_t>(i),
                 static_cast<std::int32_t>(len)},
                dst + at);
    at += kHeaderSize;
    std::size_t from = offset, left = len;
    if (from < head.size()) {
      const std::size_t n = std::min(left, head.size() - from);
      std::memcpy(dst + at, head.data() + from, n);
      at += n; from += n; left -= n;
    }
    if (left > 0) {
      std::memcpy(dst + at, data.data() + (from - head.size()), left);
      at += left;
    }
    offset += len;
  }
}

std::string encodeMessage(const MessageId& id, std::string_view data) {
  std::string out;
  encodeMessage(id, data, out);
  return out;
}

SharedWire encodeShared(std::string_view data) {
  SharedWire s;
  encodeMessage(idFromNumber(0), data, s.wire);
  const std::size_t total = innerLength(data.size());
  const std::size_t chunks = (total + kMaxChunk - 1) / kMaxChunk;
  s.idPlaces.reserve(chunks + 2);
  for (std::size_t i = 0; i < chunks; ++i) {
    const std::size_t header = i * (kHeaderSize + kMaxChunk);
    s.idPlaces.push_back(header + 4);
    // "<Msg" id ">" length "</Msg" id ">" opens chunk 0's data.
    if (i == 0) {
      s.idPlaces.push_back(kHeaderSize + 4);
      s.idPlaces.push_back(kHeaderSize + 14 + decimalDigits(data.size()));
    }
  }
  return s;
}

MessageId DeskIdCounter::next() {
  ++value_;
  if (value_ > 9999) value_ = 10;
  return idFromNumber(value_);
}

MessageId HubIdCounter::next() {
  value_ = value_ >= 9 ? 5 : value_ + 1;
  return idFromNumber(value_);
}

std::string formatReplyAddress(const ReplyAddress& a) {
  return std::to_string(a.connection) + "#" + idText(a.id);
}

std::optional<ReplyAddress> parseReplyAddress(std::string_view text) {
  ReplyAddress a;
  std::size_t i = 0;
  long long n = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    const int d = text[i] - '0';
    if (n > (std::numeric_limits<long long>::max() - d) / 10) return std::nullopt;
    n = n * 10 + d;
    ++i;
  }
  if (i == 0 || i >= text.size() || text[i] != '#') return std::nullopt;
  if (text.size() - i - 1 < 4) return std::nullopt;
  a.connection = n;
  std::memcpy(a.id.data(), text.data() + i + 1, 4);
  return a;
}

InnerPrefix parseInnerPrefix(std::string_view prefix, std::size_t total, InnerHeader& out) {
  static constexpr std::string_view kOpen = "<Msg";
  if (total <= 19) return InnerPrefix::Bad;
  const std::size_t open = std::min(prefix.size(), kOpen.size());
  if (prefix.substr(0, open) != kOpen.substr(0, open)) return InnerPrefix::Bad;
  std::size_t length = 0;
  for (std::size_t i = 9; i < prefix.size(); ++i) {
    const char c = prefix[i];
    if (c == '<') {
      if (i == 9) return InnerPrefix::Bad;
      std::memcpy(out.id.data(), prefix.data() + 4, 4);
      out.headerLength = 19 + (i - 9);
      out.dataLength = length;
      return InnerPrefix::Ok;
    }
    if (c < '0' || c > '9') return InnerPrefix::Bad;
    // Anything past the message's own size cannot be satisfied; stop growing.
    if (length <= total) length = length * 10 + static_cast<std::size_t>(c - '0');
  }
  return prefix.size() >= total ? InnerPrefix::Bad : InnerPrefix::Incomplete;
}

bool innerFits(const InnerHeader& h, std::size_t total) {
  return total >= h.headerLength && total - h.headerLength >= h.dataLength;
}

std::optional<Message> readInnerMessage(std::string_view inner) {
  InnerHeader h;
  if (parseInnerPrefix(inner, inner.size(), h) != InnerPrefix::Ok || !innerFits(h, inner.size()))
    return std::nullopt;
  return Message{h.id, std::string(inner.substr(h.headerLength, h.dataLength))};
}

FrameDecoder::Status FrameDecoder::feed(std::string_view bytes, std::vector<Message>& out) {
  // With nothing kept, chunks are taken straight from the caller's bytes;
  // only an incomplete tail is copied.
  const bool fromKept = !kept_.empty();
  if (fromKept) kept_.append(bytes);
  const std::string_view buf = fromKept ? std::string_view(kept_) : bytes;
  std::size_t pos = 0;
  bool afterChunk = false;
  while (buf.size() - pos >= kHeaderSize) {
    const auto h = readHeader(buf.data() + pos);
    if (!h) {
      kept_.clear();
      resetAssembly();
      return afterChunk ? Status::Lost : Status::Ok;
    }
    if (h->total > totalLimit_) {
      kept_.clear();
      resetAssembly();
      return Status::Lost;
    }
    const std::size_t need = kHeaderSize + static_cast<std::size_t>(h->length);
    if (buf.size() - pos < need) break;
    takeChunk(*h, buf.substr(pos + kHeaderSize, static_cast<std::size_t>(h->length)), out);
    pos += need;
    afterChunk = true;
  }
  if (fromKept) {
    kept_.erase(0, pos);
  } else {
    kept_.assign(buf.substr(pos));
  }
  return Status::Ok;
}

// The inner header is read as soon as its bytes are in (with our senders,
// from the first chunk); from then on only data bytes are stored, so a large
// message is copied once, and a broken one is not stored at all.
void FrameDecoder::takeChunk(const ChunkHeader& h, std::string_view payload,
                             std::vector<Message>& out) {
  const bool continues = started_ && h.id == prevId_ &&
                         std::int64_t{h.index} == std::int64_t{prevIndex_} + 1 &&
                         h.total == total_;
  if (!continues) {
    resetAssembly();
    total_ = h.total;
    started_ = true;
  }
  prevId_ = h.id;
  prevIndex_ = h.index;
  const std::size_t total = static_cast<std::size_t>(total_);
  if (received_ + payload.size() > total) {
    // Can never end at the announced total.
    resetAssembly();
    return;
  }
  const std::size_t at = received_;
  received_ += payload.size();

  if (inner_ == InnerPrefix::Incomplete) {
    store(payload, total);
    inner_ = parseInnerPrefix(gathered_, total, innerHeader_);
    if (inner_ == InnerPrefix::Bad) {
      std::string().swap(gathered_);
    } else if (inner_ == InnerPrefix::Ok) {
      // Keep only the data bytes received so far.
      const std::size_t begin = std::min(innerHeader_.headerLength, gathered_.size());
      gathered_.erase(0, begin);
      if (gathered_.size() > innerHeader_.dataLength) gathered_.resize(innerHeader_.dataLength);
    }
  } else if (inner_ == InnerPrefix::Ok) {
    const std::size_t dataBegin = innerHeader_.headerLength;
    const std::size_t dataEnd = dataBegin + innerHeader_.dataLength;
    const std::size_t from = std::max(at, dataBegin), to = std::min(received_, dataEnd);
    if (from < to) store(payload.substr(from - at, to - from), innerHeader_.dataLength);
  }
  if (received_ != total) return;

  if (inner_ == InnerPrefix::Ok && innerFits(innerHeader_, total)) {
    Message m;
    m.id = innerHeader_.id;
    m.data = std::move(gathered_);
    out.push_back(std::move(m));
  }
  resetAssembly();
}

// Appends to the gathered bytes, reserving with what has arrived rather than
// with what the header announces: geometric growth, and the whole `limit`
// once an eighth of the message is in. An offered buffer that is large
// enough is taken instead of fresh memory.
void FrameDecoder::store(std::string_view bytes, std::size_t limit) {
  const std::size_t need = gathered_.size() + bytes.size();
  if (gathered_.capacity() < need) {
    std::size_t want = std::max({kFirstReserve, gathered_.capacity() * 2, need});
    if (received_ >= static_cast<std::size_t>(total_) / 8) want = limit;
    want = std::max(std::min(want, limit), need);
    if (spare_.capacity() >= want) {
      spare_.assign(gathered_);
      gathered_.swap(spare_);
      std::string().swap(spare_);
    } else {
      gathered_.reserve(want);
    }
  }
  gathered_.append(bytes);
}

void FrameDecoder::offerBuffer(std::string&& buffer) {
  if (buffer.capacity() > spare_.capacity()) {
    buffer.clear();
    spare_.swap(buffer);
  }
}

void FrameDecoder::resetAssembly() {
  std::string().swap(gathered_);
  started_ = false;
  total_ = 0;
  prevIndex_ = 0;
  received_ = 0;
  inner_ = InnerPrefix::Incomplete;
}

void FrameDecoder::silenceReset() {
  std::string().swap(kept_);
  std::string().swap(spare_);
  resetAssembly();
}

std::size_t FrameDecoder::bufferedBytes() const { return kept_.size() + gathered_.size(); }

std::size_t FrameDecoder::reservedBytes() const {
  return kept_.capacity() + gathered_.capacity() + spare_.capacity();
}

}  // namespace proto::frame
