// Cutting text into search words without copying it.
#pragma once

#include <string_view>

#include "core/util/unicode.hpp"
#include "core/util/utf8.hpp"

namespace wenlo {

// Calls `on_word(word, ascii)` for every run of letters and digits in `text`,
// `word` a view into `text`, `ascii` true when it holds only ASCII bytes.
// ASCII bytes are classified by hand: they are most of any text.
template <class OnWord>
void for_each_search_word(std::string_view text, OnWord&& on_word) {
  constexpr std::size_t kNoWord = std::string_view::npos;
  std::size_t start = kNoWord;
  bool ascii = true;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t at = pos;
    const auto byte = static_cast<unsigned char>(text[pos]);
    bool alnum = false;
    if (byte < 0x80) {
      alnum = (byte >= '0' && byte <= '9') || ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z');
      ++pos;
    } else {
      alnum = is_alphanumeric(next_code_point(text, pos));
    }
    if (alnum) {
      if (start == kNoWord) {
        start = at;
        ascii = true;
      }
      ascii = ascii && byte < 0x80;
    } else if (start != kNoWord) {
      on_word(text.substr(start, at - start), ascii);
      start = kNoWord;
    }
  }
  if (start != kNoWord) on_word(text.substr(start), ascii);
}

}  // namespace wenlo
