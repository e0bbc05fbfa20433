// Checking UTF-8 one sequence at a time, for the JSON reader (which refuses
// invalid text) and writer (which replaces it).
#pragma once

#include <cstddef>
#include <string_view>

namespace wenlo::json {

// Length of the valid UTF-8 sequence at s[i], or 0 with `skip` set to the
// length of the maximal invalid part there (what one U+FFFD replaces).
inline std::size_t utf8_sequence_length(std::string_view s, std::size_t i, std::size_t& skip) {
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = at(i);
  if (c < 0x80) return 1;
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xbf;
  if (c >= 0xc2 && c <= 0xdf) {
    need = 1;
  } else if (c >= 0xe0 && c <= 0xef) {
    need = 2;
    if (c == 0xe0) lo = 0xa0;
    if (c == 0xed) hi = 0x9f;
  } else if (c >= 0xf0 && c <= 0xf4) {
    need = 3;
    if (c == 0xf0) lo = 0x90;
    if (c == 0xf4) hi = 0x8f;
  } else {
    skip = 1;
    return 0;
  }
  std::size_t k = 1;
  for (; k <= need; ++k) {
    if (i + k >= s.size()) break;
    unsigned char b = at(i + k);
    unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xbf;
    if (b < l || b > h) break;
  }
  if (k == need + 1) return need + 1;
  skip = k;
  return 0;
}

}  // namespace wenlo::json
