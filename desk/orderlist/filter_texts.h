#pragma once
// The texts the filter box searches, of every order of the store, folded
// once (full-width ASCII as half-width, Latin letters in lower case; the
// phones also without spaces and "-") and kept as UTF-8 bytes: a chunk of
// rows in one string with offsets, not a string per row. UTF-8 keeps a
// match on whole characters, so a search is a plain byte search; a million
// orders keep about 160 MB. Built on every core; a row that changes or
// arrives is folded again on its own.
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "desk/orderlist/desk_order.h"

namespace desk {

class OrderStore;

// Whether `text` holds `part`: for the short texts of one row, which a
// general search spends more on starting than on searching.
bool holds(std::string_view text, std::string_view part);

// `text` folded as the filter compares it, in UTF-8; `phone`: also without
// spaces and "-", as phone numbers are compared.
std::string foldedUtf8(const QString& text, bool phone);

class FilterTexts {
 public:
  // The searched columns: texts, and phones compared without spaces and "-".
  FilterTexts(std::vector<int> textColumns, std::vector<int> phoneColumns);

  void build(const OrderStore& store);
  void clear();
  bool built() const { return built_; }
  // The order of `row` changed, or arrived (`row` == rows()).
  void fold(int row, const DeskOrder& order);

  // Whether row's texts hold `texts` or (when not empty) its phones hold
  // `phones`; both folded by foldedUtf8.
  bool matches(int row, std::string_view texts, std::string_view phones) const {
    const Span& s = spanOf(row);
    const char* bytes = (s.at & kElsewhere ? extra_ : chunks_[chunkOf(row)].bytes).data();
    const std::string_view all(bytes + (s.at & ~kElsewhere), s.size);
    // The phones first: short, and a phone number is what is most often typed.
    return (!phones.empty() && holds(all.substr(0, s.phonesSize), phones)) || holds(all.substr(s.phonesSize), texts);
  }

 private:
  static constexpr int kChunkShift = 13;  // 8,192 rows a chunk
  static constexpr std::uint32_t kElsewhere = 0x80000000u;  // the bytes are in extra_
  struct Span {
    std::uint32_t at;        // in the chunk's bytes, or in extra_ with kElsewhere
    std::uint32_t phonesSize;  // the phones, then the texts
    std::uint32_t size;
  };
  struct Chunk {
    std::string bytes;
    std::vector<Span> spans;
  };
  static std::size_t chunkOf(int row) { return static_cast<std::size_t>(row) >> kChunkShift; }
  const Span& spanOf(int row) const {
    return chunks_[chunkOf(row)].spans[static_cast<std::size_t>(row) & ((1u << kChunkShift) - 1)];
  }
  // Appends the folded texts of `order` to `out`; its span, `at` relative.
  Span foldInto(const DeskOrder& order, std::string& out, std::u16string& scratch) const;
  void foldChunk(const OrderStore& store, std::size_t chunk, std::string& scratch);

  std::vector<int> textColumns_, phoneColumns_;
  std::vector<Chunk> chunks_;
  std::string extra_;  // rows folded again or arrived since the build
  int rows_ = 0;
  bool built_ = false;
};

}  // namespace desk
