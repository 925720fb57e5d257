#pragma once
// How the hub's order search compares texts: both the shop's fields and the
// agent's text are folded alike (ASCII letters in lower case, full-width
// digits and letters as ASCII, control bytes as spaces), phones are kept as
// their digits only, and a needle is found in memory many bytes at a time.
#include <optional>
#include <string>
#include <string_view>

namespace hub {

// GBK in, GBK out; a double-byte character other than a full-width digit
// or letter is kept as it stands.
std::string foldForSearch(std::string_view gbk);

// A phone's digits (full-width ones as ASCII), every other byte dropped.
std::string phoneDigits(std::string_view gbk);

// The phone an agent means by a folded text: the text without its spaces
// and "-", when only digits are left; nothing otherwise.
std::optional<std::string> phoneOfQuery(std::string_view folded);

// A match at `at` of `field` starts a character of it (a GBK trail byte
// may equal an ASCII byte, and a character's trail and the next one's lead
// may equal a needle's character).
bool startsCharacter(std::string_view field, std::size_t at);

// Finds one needle in byte ranges, testing 16 positions at a time on their
// first and last byte before comparing the rest.
class NeedleFinder {
 public:
  explicit NeedleFinder(std::string_view needle) : needle_(needle) {}
  // The first match in [from, to), or nullptr.
  const char* find(const char* from, const char* to) const;
  std::size_t size() const { return needle_.size(); }

 private:
  std::string needle_;
};

}  // namespace hub
