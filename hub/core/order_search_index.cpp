#include "hub/core/order_search_index.h"

#include "protocol/core_pool.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>
#include <queue>

#include "hub/core/database_link.h"
#include "hub/core/search_text.h"
#include "protocol/gbk_text.h"

namespace hub {
namespace {

// The text arena's fields of an order, each ended by a zero byte: the
// order number when it is not all digits (else empty), consignee, address,
// tracking number. The digit arena's: the order number when it is all
// digits, telephone, mobile, as digits two to a byte (high nibble first),
// each ended by nibble F and filled up to a whole byte with F, so that the
// last byte of every field, and only it, has F as its low nibble.
constexpr std::size_t kTextFields = 4;
constexpr std::size_t kDigitFields = 3;
constexpr std::size_t kBlock = 128;
constexpr std::size_t kSnDigitField = 0;
// A search of a large index is cut into at most this many parts, shared
// out among the cores: a part held up on a busy machine holds up only itself.
constexpr std::size_t kSearchParts = 16;
// A removed order's bytes: no folded text holds 0x01, no digit is nibble E.
constexpr char kGoneText = '\x01';

bool allDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void appendDigits(std::string& out, std::string_view digits) {
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const int high = digits[i] - '0';
    const int low = i + 1 < digits.size() ? digits[i + 1] - '0' : 0xF;
    out += static_cast<char>(high << 4 | low);
  }
  if (digits.size() % 2 == 0) out += static_cast<char>(0xFF);
}

bool endsDigitField(char b) { return (static_cast<unsigned char>(b) & 0x0F) == 0x0F; }

struct Hit {
  std::uint32_t addTime, orderId;
};
bool newer(const Hit& a, const Hit& b) { return a.addTime != b.addTime ? a.addTime > b.addTime : a.orderId > b.orderId; }

// The newest `limit` hits so far; the oldest of them on top.
class Newest {
 public:
  explicit Newest(std::size_t limit) : limit_(limit) {}
  bool full() const { return heap_.size() >= limit_; }
  // No order up to this add_time and order id can be taken any more.
  bool excludes(std::uint32_t addTime, std::uint32_t orderId) const {
    return full() && !newer(Hit{addTime, orderId}, heap_.top());
  }
  void offer(Hit h) {
    if (limit_ == 0) return;
    if (!full()) {
      heap_.push(h);
    } else if (newer(h, heap_.top())) {
      heap_.pop();
      heap_.push(h);
    }
  }
  // The other's hits offered here; the other is left empty.
  void take(Newest& other) {
    for (; !other.heap_.empty(); other.heap_.pop()) offer(other.heap_.top());
  }
  std::vector<std::uint32_t> ids() {
    std::vector<Hit> all;
    while (!heap_.empty()) {
      all.push_back(heap_.top());
      heap_.pop();
    }
    std::sort(all.begin(), all.end(), newer);
    std::vector<std::uint32_t> out;
    out.reserve(all.size());
    for (const Hit& h : all) out.push_back(h.orderId);
    return out;
  }

 private:
  struct Older {
    bool operator()(const Hit& a, const Hit& b) const { return newer(a, b); }
  };
  std::size_t limit_;
  std::priority_queue<Hit, std::vector<Hit>, Older> heap_;
};

bool containsAtCharacter(std::string_view field, std::string_view needle) {
  for (std::size_t at = field.find(needle); at != std::string_view::npos; at = field.find(needle, at + 1))
    if (startsCharacter(field, at)) return true;
  return false;
}

// Digits as the digit arena packs them, looked for at both nibble
// alignments: at 0 a match starts at a byte's high nibble, at 1 at its low
// nibble. A match never spans fields, since no field end holds a digit
// where a match needs one.
class DigitNeedle {
 public:
  explicit DigitNeedle(std::string_view q) {
    for (std::size_t align = 0; align < 2 && align < q.size(); ++align) {
      const std::string_view core = q.substr(align);
      Aligned a;
      a.align = align;
      a.coreBytes = core.size() / 2;
      a.lead = align == 1 ? q[0] - '0' : -1;
      a.last = core.size() % 2 == 1 ? core.back() - '0' : -1;
      std::string packed;
      for (std::size_t i = 0; i + 1 < core.size(); i += 2)
        packed += static_cast<char>((core[i] - '0') << 4 | (core[i + 1] - '0'));
      a.finder.emplace(packed);
      aligned_.push_back(std::move(a));
    }
  }

  // Offsets (in [from, to)) of the bytes holding the first digit of each
  // match, ascending, into `found` (cleared first).
  void matches(const std::string& arena, std::size_t from, std::size_t to, std::vector<std::size_t>& found) const {
    found.clear();
    const char* base = arena.data();
    for (const Aligned& a : aligned_) {
      auto edgesMatch = [&](std::size_t coreAt) {
        if (a.lead >= 0 && (coreAt == from || (static_cast<unsigned char>(arena[coreAt - 1]) & 0x0F) != a.lead))
          return false;
        if (a.last >= 0 &&
            (coreAt + a.coreBytes >= to || static_cast<unsigned char>(arena[coreAt + a.coreBytes]) >> 4 != a.last))
          return false;
        return true;
      };
      if (a.coreBytes == 0) {
        // One or two digits: every byte looked at.
        for (std::size_t i = from + a.align; i < to + (a.last < 0 ? 1 : 0); ++i)
          if (edgesMatch(i)) found.push_back(i - a.align);
        continue;
      }
      for (const char* p = a.finder->find(base + from + a.align, base + to); p != nullptr;
           p = a.finder->find(p + 1, base + to)) {
        const auto at = static_cast<std::size_t>(p - base);
        if (edgesMatch(at)) found.push_back(at - a.align);
      }
    }
    if (aligned_.size() > 1) std::sort(found.begin(), found.end());
  }

 private:
  struct Aligned {
    std::size_t align = 0, coreBytes = 0;
    int lead = -1, last = -1;  // the nibbles outside the whole bytes, -1: none
    std::optional<NeedleFinder> finder;
  };
  std::vector<Aligned> aligned_;
};

// What a search looks for, worked out once.
struct Query {
  std::string text;                   // folded
  std::optional<std::string> phone;   // digits, when the text is a phone
  bool numberToo = false;             // the digits are the text itself (an order number's too)
  NeedleFinder textFinder;
  std::optional<DigitNeedle> digits;
  explicit Query(std::string_view raw) : text(foldForSearch(raw)), phone(phoneOfQuery(text)), textFinder(text) {
    numberToo = phone && *phone == text;
    if (phone) digits.emplace(*phone);
  }
};

}  // namespace

struct OrderSearchIndex::Loaded {
  std::vector<std::uint32_t> orderIds, addTimes, userIds;  // ascending order ids
  std::string text, digits;
  // Per block of kBlock orders: where it starts in each arena, its newest add_time.
  std::vector<std::uint32_t> textStarts, digitStarts, blockNewest;
  // Buyers by ascending user_id, their folded names each ended by a zero byte.
  std::vector<std::uint32_t> buyerIds, buyerStarts;
  std::string buyerNames;

  void addBuyer(std::uint32_t id, std::string_view name) {
    buyerIds.push_back(id);
    buyerStarts.push_back(static_cast<std::uint32_t>(buyerNames.size()));
    buyerNames.append(foldForSearch(name));
    buyerNames += '\0';
  }

  void addOrder(const IndexedOrder& o, std::uint32_t userId) {
    if (orderIds.size() % kBlock == 0) {
      textStarts.push_back(static_cast<std::uint32_t>(text.size()));
      digitStarts.push_back(static_cast<std::uint32_t>(digits.size()));
      blockNewest.push_back(0);
    }
    orderIds.push_back(o.orderId);
    addTimes.push_back(o.addTime);
    userIds.push_back(userId);
    blockNewest.back() = std::max(blockNewest.back(), o.addTime);
    const std::string sn = foldForSearch(o.orderSn);
    const bool digitSn = allDigits(sn);
    for (const std::string& field : {digitSn ? std::string() : sn, foldForSearch(o.consignee),
                                     foldForSearch(o.address), foldForSearch(o.invoiceNo)}) {
      text.append(field);
      text += '\0';
    }
    appendDigits(digits, digitSn ? std::string_view(sn) : std::string_view());
    appendDigits(digits, phoneDigits(o.tel));
    appendDigits(digits, phoneDigits(o.mobile));
  }

  void finish() {
    for (auto* v : {&orderIds, &addTimes, &userIds, &textStarts, &digitStarts, &blockNewest, &buyerIds, &buyerStarts})
      v->shrink_to_fit();
    text.shrink_to_fit();
    digits.shrink_to_fit();
    buyerNames.shrink_to_fit();
  }

  std::size_t blocks() const { return textStarts.size(); }
  std::size_t blockEnd(const std::vector<std::uint32_t>& starts, const std::string& arena, std::size_t b) const {
    return b + 1 < starts.size() ? starts[b + 1] : arena.size();
  }

  std::size_t bytes() const {
    std::size_t n = text.capacity() + digits.capacity() + buyerNames.capacity();
    for (const auto* v : {&orderIds, &addTimes, &userIds, &textStarts, &digitStarts, &blockNewest, &buyerIds, &buyerStarts})
      n += v->capacity() * sizeof(std::uint32_t);
    return n;
  }

  // The loaded copy of an order is hidden: it matches nothing any more.
  void hide(std::uint32_t orderId) {
    const auto it = std::lower_bound(orderIds.begin(), orderIds.end(), orderId);
    if (it == orderIds.end() || *it != orderId) return;
    const auto i = static_cast<std::size_t>(it - orderIds.begin());
    userIds[i] = 0;
    const std::size_t b = i / kBlock;
    std::size_t t = textStarts[b];
    for (std::size_t r = b * kBlock; r < i; ++r)
      for (std::size_t f = 0; f < kTextFields; ++f) t = text.find('\0', t) + 1;
    for (std::size_t f = 0; f < kTextFields; ++f, ++t)
      for (; text[t] != '\0'; ++t) text[t] = kGoneText;
    std::size_t d = digitStarts[b];
    for (std::size_t r = b * kBlock; r < i; ++r)
      for (std::size_t f = 0; f < kDigitFields; ++f)
        while (!endsDigitField(digits[d++])) {
        }
    for (std::size_t f = 0; f < kDigitFields; ++f) {
      for (bool end = false; !end; ++d) {
        end = endsDigitField(digits[d]);
        const auto b8 = static_cast<unsigned char>(digits[d]);
        const int hi = b8 >> 4 == 0xF ? 0xF : 0xE;
        digits[d] = static_cast<char>(hi << 4 | (end ? 0xF : 0xE));
      }
    }
  }

  // The sorted user_ids whose name holds the text.
  std::vector<std::uint32_t> buyersWith(const std::string& needle) const {
    std::vector<std::uint32_t> ids;
    if (needle.empty()) return ids;
    const NeedleFinder finder(needle);
    const char* base = buyerNames.data();
    const char* end = base + buyerNames.size();
    for (const char* p = finder.find(base, end); p != nullptr;) {
      const auto at = static_cast<std::uint32_t>(p - base);
      const auto i = static_cast<std::size_t>(std::upper_bound(buyerStarts.begin(), buyerStarts.end(), at) -
                                              buyerStarts.begin()) - 1;
      const std::size_t start = buyerStarts[i];
      const std::size_t stop = buyerNames.find('\0', start);
      if (startsCharacter(std::string_view(buyerNames).substr(start, stop - start), at - start)) {
        ids.push_back(buyerIds[i]);
        p = finder.find(base + stop + 1, end);
      } else {
        p = finder.find(p + 1, end);
      }
    }
    return ids;
  }

  // The blocks are searched in parts on the cores (the calling thread
  // takes whatever no other has), each from its newest block down, and
  // their newest merged.
  void search(const Query& q, Newest& newest, std::size_t limit) const {
    const BuyerSet buyers(buyersWith(q.text));
    const std::size_t parts = std::clamp<std::size_t>(blocks() / 256, 1, kSearchParts);
    std::vector<Newest> found(parts, Newest(limit));
    auto searchPart = [&](std::size_t part) {
      searchBlocks(q, buyers, blocks() * part / parts, blocks() * (part + 1) / parts, found[part]);
    };
    if (parts == 1)
      searchPart(0);
    else
      proto::CorePool::shared().run(parts, searchPart);
    for (Newest& part : found) newest.take(part);
  }

  // The user_ids whose name holds the text.
  class BuyerSet {
   public:
    explicit BuyerSet(std::vector<std::uint32_t> sorted) : sorted_(std::move(sorted)) {
      if (!sorted_.empty() && sorted_.back() < (1u << 26)) {
        bits_.resize(sorted_.back() + 1);
        for (std::uint32_t id : sorted_) bits_[id] = true;
      }
    }
    bool empty() const { return sorted_.empty(); }
    bool holds(std::uint32_t id) const {
      if (!bits_.empty()) return id < bits_.size() && bits_[id];
      return std::binary_search(sorted_.begin(), sorted_.end(), id);
    }

   private:
    std::vector<std::uint32_t> sorted_;
    std::vector<bool> bits_;
  };

  void searchBlocks(const Query& q, const BuyerSet& buyers, std::size_t from, std::size_t to, Newest& newest) const {
    std::vector<std::size_t> digitHits;
    for (std::size_t b = to; b-- > from;) {
      const std::size_t first = b * kBlock;
      const std::size_t count = std::min(kBlock, orderIds.size() - first);
      if (newest.excludes(blockNewest[b], orderIds[first + count - 1])) continue;
      std::bitset<kBlock> hits;
      searchText(b, q.textFinder, hits);
      if (q.digits) searchDigits(b, q, digitHits, hits);
      if (!buyers.empty())
        for (std::size_t r = 0; r < count; ++r)
          if (buyers.holds(userIds[first + r])) hits.set(r);
      for (std::size_t r = 0; r < count; ++r)
        if (hits.test(r)) newest.offer({addTimes[first + r], orderIds[first + r]});
    }
  }

  void searchText(std::size_t b, const NeedleFinder& finder, std::bitset<kBlock>& hits) const {
    const char* base = text.data();
    const std::size_t end = blockEnd(textStarts, text, b);
    std::size_t fieldStart = textStarts[b], field = 0;  // field: fields before fieldStart in the block
    for (const char* p = finder.find(base + fieldStart, base + end); p != nullptr;) {
      const auto at = static_cast<std::size_t>(p - base);
      for (std::size_t next = text.find('\0', fieldStart); next < at; next = text.find('\0', fieldStart)) {
        fieldStart = next + 1;
        ++field;
      }
      const std::size_t fieldEnd = text.find('\0', fieldStart);
      if (startsCharacter(std::string_view(text).substr(fieldStart, fieldEnd - fieldStart), at - fieldStart)) {
        hits.set(field / kTextFields);
        p = finder.find(base + fieldEnd + 1, base + end);
      } else {
        p = finder.find(p + 1, base + end);
      }
    }
  }

  void searchDigits(std::size_t b, const Query& q, std::vector<std::size_t>& found, std::bitset<kBlock>& hits) const {
    const std::size_t start = digitStarts[b];
    std::size_t at = start, field = 0;
    q.digits->matches(digits, start, blockEnd(digitStarts, digits, b), found);
    for (std::size_t match : found) {
      for (; at < match; ++at)
        if (endsDigitField(digits[at])) ++field;
      if (q.numberToo || field % kDigitFields != kSnDigitField) hits.set(field / kDigitFields);
    }
  }
};

std::optional<IndexedOrder> IndexedOrder::fromRow(const proto::OrderSummary& row) {
  using F = proto::OrderField;
  const auto id = proto::parseInteger(row[F::OrderId]);
  const auto added = proto::parseInteger(row[F::AddTime]);
  if (!id || *id <= 0 || *id > UINT32_MAX || !added || *added < 0 || *added > UINT32_MAX) return std::nullopt;
  IndexedOrder o;
  o.orderId = static_cast<std::uint32_t>(*id);
  o.addTime = static_cast<std::uint32_t>(*added);
  o.orderSn = row[F::OrderSn];
  o.userName = row[F::UserName];
  o.consignee = row[F::Consignee];
  o.address = row[F::Address];
  o.tel = row[F::Tel];
  o.mobile = row[F::Mobile];
  // A row stands "无" for an empty tracking number.
  if (row[F::InvoiceNo] != "\xce\xde") o.invoiceNo = row[F::InvoiceNo];
  return o;
}

OrderSearchIndex::OrderSearchIndex() = default;
OrderSearchIndex::~OrderSearchIndex() = default;

OrderSearchIndex::Recent OrderSearchIndex::recentOf(const IndexedOrder& o, std::uint64_t generation) {
  Recent r;
  r.addTime = o.addTime;
  r.userName = foldForSearch(o.userName);
  r.text[0] = foldForSearch(o.orderSn);
  r.text[1] = foldForSearch(o.consignee);
  r.text[2] = foldForSearch(o.address);
  r.text[3] = foldForSearch(o.invoiceNo);
  r.phones[0] = phoneDigits(o.tel);
  r.phones[1] = phoneDigits(o.mobile);
  r.generation = generation;
  return r;
}

bool OrderSearchIndex::load(DatabaseLink& link, std::size_t chunkRows, const std::atomic<bool>* abandon) {
  std::uint64_t generation;
  {
    WriterLock lock(lock_);
    generation = ++generation_;
  }
  auto fresh = std::make_unique<Loaded>();
  const auto chunk = static_cast<std::int64_t>(std::max<std::size_t>(chunkRows, 1));
  std::int64_t after = 0;
  auto abandoned = [abandon] { return abandon && abandon->load(std::memory_order_relaxed); };
  for (;;) {
    if (abandoned()) return false;
    auto rows = link.query("SELECT user_id, user_name FROM ecs_users WHERE user_id > ? ORDER BY user_id LIMIT ?",
                           {after, chunk});
    if (!rows) return false;
    while (rows->next()) {
      after = rows->int64(0);
      if (after > 0 && after <= UINT32_MAX) fresh->addBuyer(static_cast<std::uint32_t>(after), rows->text(1));
    }
    if (static_cast<std::int64_t>(rows->count()) < chunk) break;
  }
  after = 0;
  for (;;) {
    if (abandoned()) return false;
    auto rows = link.query(
        "SELECT order_id, add_time, user_id, order_sn, consignee, address, tel, mobile, invoice_no "
        "FROM ecs_order_info WHERE order_id > ? ORDER BY order_id LIMIT ?",
        {after, chunk});
    if (!rows) return false;
    IndexedOrder o;
    while (rows->next()) {
      after = rows->int64(0);
      if (after <= 0 || after > UINT32_MAX) continue;
      o.orderId = static_cast<std::uint32_t>(after);
      o.addTime = static_cast<std::uint32_t>(std::clamp<std::int64_t>(rows->int64(1), 0, UINT32_MAX));
      const std::int64_t user = rows->int64(2);
      o.orderSn = rows->text(3);
      o.consignee = rows->text(4);
      o.address = rows->text(5);
      o.tel = rows->text(6);
      o.mobile = rows->text(7);
      o.invoiceNo = rows->text(8);
      fresh->addOrder(o, user > 0 && user <= UINT32_MAX ? static_cast<std::uint32_t>(user) : 0);
    }
    if (static_cast<std::int64_t>(rows->count()) < chunk) break;
  }
  fresh->finish();
  WriterLock lock(lock_);
  // What was put before this load began is in what it read.
  std::erase_if(recent_, [&](const auto& entry) { return entry.second.generation < generation; });
  for (const auto& [id, recent] : recent_) fresh->hide(id);
  loaded_ = std::move(fresh);
  return true;
}

bool OrderSearchIndex::loaded() const {
  ReaderLock lock(lock_);
  return loaded_ != nullptr;
}

void OrderSearchIndex::put(IndexedOrder order) {
  WriterLock lock(lock_);
  if (loaded_) loaded_->hide(order.orderId);
  recent_[order.orderId] = recentOf(order, generation_);
}

std::optional<std::vector<std::uint32_t>> OrderSearchIndex::find(std::string_view text, std::size_t limit) const {
  const Query q(text);
  ReaderLock lock(lock_);
  if (!loaded_) return std::nullopt;
  Newest newest(limit);
  if (q.text.empty()) return newest.ids();
  loaded_->search(q, newest, limit);
  for (const auto& [id, r] : recent_) {
    bool hit = containsAtCharacter(r.userName, q.text) ||
               std::any_of(std::begin(r.text), std::end(r.text),
                           [&](const std::string& f) { return containsAtCharacter(f, q.text); });
    if (!hit && q.phone)
      hit = std::any_of(std::begin(r.phones), std::end(r.phones),
                        [&](const std::string& f) { return f.find(*q.phone) != std::string::npos; });
    if (hit) newest.offer({r.addTime, id});
  }
  return newest.ids();
}

std::size_t OrderSearchIndex::orderCount() const {
  ReaderLock lock(lock_);
  return recent_.size() + (loaded_ ? loaded_->orderIds.size() : 0);
}

std::size_t OrderSearchIndex::memoryBytes() const {
  ReaderLock lock(lock_);
  std::size_t n = loaded_ ? loaded_->bytes() : 0;
  for (const auto& [id, r] : recent_) {
    n += sizeof(r) + sizeof(id) + 2 * sizeof(void*) + r.userName.capacity();
    for (const auto& f : r.text) n += f.capacity();
  }
  return n;
}

}  // namespace hub
