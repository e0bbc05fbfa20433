/*
 * Finds the edits between two UTF-8 texts by decoding both to code points, cutting off the shared
 * start and end, and comparing the rest as tokens, so a changed word is replaced whole. Tokens
 * become integer ids from one shared table, shortest_edit marks the removed and added ones, ops_of
 * turns the marks into runs, and grouped_ops slides and merges changes. text_edits then maps token
 * ranges back to character positions and joins changes that only a space separates. common_affixes
 * stops after the cutting, and diff_tokens runs the same tokenizer directly on UTF-8.
 */
#include "core/text/text_diff.hpp"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "core/text/myers_diff.hpp"
#include "core/util/unicode.hpp"
#include "core/util/utf8.hpp"

namespace wenlo {
namespace {

using text::EditMarks;

std::u32string decode(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) out.push_back(next_code_point(text, pos));
  return out;
}

std::string encode(std::u32string_view chars) {
  std::string out;
  out.reserve(chars.size());
  for (const char32_t c : chars) append_utf8(out, c);
  return out;
}

// Calls emit(begin, end) for every token; `next(pos)` reads the character
// at `pos` and moves `pos` past it.
template <class Next, class Emit>
void for_each_token(std::size_t size, Next next, Emit emit) {
  // SIZE_MAX cannot be a real start, since every start is below `size`. The emitted tokens cover
  // the input without gaps: "ab, c" gives [0,2), [2,3), [3,4) and [4,5).
  constexpr std::size_t kNoRun = SIZE_MAX;
  std::size_t run = kNoRun;
  for (std::size_t pos = 0; pos < size;) {
    const std::size_t start = pos;
    if (is_alphanumeric(next(pos))) {
      if (run == kNoRun) run = start;
      continue;
    }
    // The open run ends where this character starts, not at `pos`, which next() has already moved
    // past it.
    if (run != kNoRun) emit(run, start);
    run = kNoRun;
    emit(start, pos);
  }
  if (run != kNoRun) emit(run, size);
}

struct Affixes {
  std::size_t prefix = 0;
  std::size_t suffix = 0;
};

Affixes affixes_of(std::u32string_view a, std::u32string_view b) {
  Affixes x;
  const std::size_t shorter = std::min(a.size(), b.size());
  while (x.prefix < shorter && a[x.prefix] == b[x.prefix]) ++x.prefix;
  // The suffix may use only what the prefix left over. For "aa" against "aaa" the prefix takes 2,
  // `rest` is 0, and one "a" remains as an insertion at index 2.
  const std::size_t rest = shorter - x.prefix;
  while (x.suffix < rest && a[a.size() - 1 - x.suffix] == b[b.size() - 1 - x.suffix]) ++x.suffix;
  return x;
}

// A run of tokens: [a0, a1) of the old ones against [b0, b1) of the new ones.
struct Op {
  std::size_t a0, a1, b0, b1;
  bool equal;
};

// Walks both mark lists in step. Removed {0,1,0} with added {0,1,1,0} gives equal [0,1)/[0,1),
// changed [1,2)/[1,3) and equal [2,3)/[3,4). A change takes its removals and its additions
// together, so a replacement is one Op.
std::vector<Op> ops_of(const EditMarks& marks) {
  std::vector<Op> ops;
  const std::size_t n = marks.removed.size();
  const std::size_t m = marks.added.size();
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < n || j < m) {
    const std::size_t i0 = i;
    const std::size_t j0 = j;
    const bool equal = i < n && j < m && !marks.removed[i] && !marks.added[j];
    if (equal) {
      while (i < n && j < m && !marks.removed[i] && !marks.added[j]) ++i, ++j;
    } else {
      while (i < n && marks.removed[i]) ++i;
      while (j < m && marks.added[j]) ++j;
      if (i == i0 && j == j0) break;  // marks that do not pair up; cannot come from the diff
    }
    ops.push_back({i0, i, j0, j, equal});
  }
  return ops;
}

// The tokens a pure change moves through: the old ones for a deletion, the
// new ones for an insertion.
struct Side {
  std::span<const std::uint32_t> tokens;
  std::size_t begin, end;  // the run
};

// Meaningful only for an op that pure() accepts; for a replacement it would ignore the new tokens.
Side side_of(const Op& op, std::span<const std::uint32_t> a, std::span<const std::uint32_t> b) {
  return op.a0 == op.a1 ? Side{b, op.b0, op.b1} : Side{a, op.a0, op.a1};
}

bool pure(const Op& op) { return op.a0 == op.a1 || op.b0 == op.b1; }

// A run can move up over `len` equal tokens before it when each token it
// uncovers at its end equals the one it covers at its start; down likewise.
bool slides_up(const Side& s, std::size_t len) {
  // With tokens 1 2 3 2, the run [2,4) and `len` 1, the token before the run equals its last one,
  // so [1,3) describes the same change. `len` must not exceed `begin`; grouped_ops passes the
  // length of the equal run directly before the change.
  for (std::size_t t = 0; t < len; ++t) {
    if (s.tokens[s.begin - 1 - t] != s.tokens[s.end - 1 - t]) return false;
  }
  return true;
}

bool slides_down(const Side& s, std::size_t len) {
  for (std::size_t t = 0; t < len; ++t) {
    if (s.tokens[s.begin + t] != s.tokens[s.end + t]) return false;
  }
  return true;
}

// Deletions and insertions are moved over equal tokens where that joins them
// to a neighbouring change; between two runs of equal tokens everything is
// then one change.
std::vector<Op> grouped_ops(const EditMarks& marks, std::span<const std::uint32_t> a, std::span<const std::uint32_t> b) {
  // Equal runs in `out` are never adjacent, because push_equal extends the last one. So when the
  // last entry is equal, the entry before it is a change.
  std::vector<Op> out;
  auto push_equal = [&out](const Op& e) {
    if (e.a0 == e.a1) return;
    if (!out.empty() && out.back().equal) {
      out.back().a1 = e.a1;
      out.back().b1 = e.b1;
    } else {
      out.push_back(e);
    }
  };
  for (const Op& op : ops_of(marks)) {
    if (op.equal) {
      push_equal(op);
      continue;
    }
    if (out.size() >= 2 && out.back().equal) {
      const std::size_t len = out.back().a1 - out.back().a0;
      const Op prev = out[out.size() - 2];
      // Moving `op` up puts the equal run after the joined change. If tokens 1 and 3 are deleted
      // and tokens 2 and 3 are equal, the result deletes [1,3) and keeps [3,4).
      if (pure(op) && slides_up(side_of(op, a, b), len)) {
        out.pop_back();
        Op& merged = out.back();
        merged.a1 += op.a1 - op.a0;
        merged.b1 += op.b1 - op.b0;
        push_equal({merged.a1, merged.a1 + len, merged.b1, merged.b1 + len, true});
        continue;
      }
      // Otherwise the earlier change moves down: the equal run now starts where that change did,
      // joining any equal run before it, and one change reaches from there to the end of `op`.
      if (pure(prev) && slides_down(side_of(prev, a, b), len)) {
        out.pop_back();
        out.pop_back();
        push_equal({prev.a0, prev.a0 + len, prev.b0, prev.b0 + len, true});
        out.push_back({prev.a0 + len, op.a1, prev.b0 + len, op.b1, false});
        continue;
      }
    }
    if (!out.empty() && !out.back().equal) {
      out.back().a1 = op.a1;
      out.back().b1 = op.b1;
    } else {
      out.push_back(op);
    }
  }
  return out;
}

// Token boundaries of `chars`: element k is where token k starts, the last
// element is the end.
std::vector<std::size_t> token_bounds(std::u32string_view chars) {
  // Starts are enough because tokens adjoin: "ab c" gives 0, 2, 3, 4. Empty input still gives one
  // element, which token_ids relies on when it subtracts 1.
  std::vector<std::size_t> bounds;
  for_each_token(
      chars.size(), [&](std::size_t& pos) { return chars[pos++]; },
      [&](std::size_t begin, std::size_t) { bounds.push_back(begin); });
  bounds.push_back(chars.size());
  return bounds;
}

// Both texts must go through the same `ids`, or equal tokens would get different numbers. The keys
// are views into the decoded strings, which must therefore outlive the map.
std::vector<std::uint32_t> token_ids(std::u32string_view chars, const std::vector<std::size_t>& bounds,
                                     std::unordered_map<std::u32string_view, std::uint32_t>& ids) {
  std::vector<std::uint32_t> out;
  out.reserve(bounds.size() - 1);
  for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
    const auto token = chars.substr(bounds[k], bounds[k + 1] - bounds[k]);
    out.push_back(ids.try_emplace(token, static_cast<std::uint32_t>(ids.size())).first->second);
  }
  return out;
}

}  // namespace

std::vector<TextEdit> text_edits(std::string_view old_text, std::string_view new_text) {
  const std::u32string old_chars = decode(old_text);
  const std::u32string new_chars = decode(new_text);
  const Affixes x = affixes_of(old_chars, new_chars);
  const std::size_t p = x.prefix;
  const std::u32string_view old_mid = std::u32string_view(old_chars).substr(p, old_chars.size() - p - x.suffix);
  const std::u32string_view new_mid = std::u32string_view(new_chars).substr(p, new_chars.size() - p - x.suffix);
  if (old_mid.empty() && new_mid.empty()) return {};
  // With one side empty the change is a single insertion or deletion, so no tokens are needed.
  if (old_mid.empty() || new_mid.empty()) return {{p, old_mid.size(), encode(new_mid)}};

  const auto old_bounds = token_bounds(old_mid);
  const auto new_bounds = token_bounds(new_mid);
  std::unordered_map<std::u32string_view, std::uint32_t> ids;
  const auto a = token_ids(old_mid, old_bounds, ids);
  const auto b = token_ids(new_mid, new_bounds, ids);

  std::vector<TextEdit> edits;
  for (const Op& op : grouped_ops(text::shortest_edit(a, b), a, b)) {
    if (op.equal) continue;
    // Bounds count from the start of the middle part, so `p` is added to get a position in the
    // whole old text.
    const std::size_t index = p + old_bounds[op.a0];
    const std::size_t removed = old_bounds[op.a1] - old_bounds[op.a0];
    std::string inserted = encode(new_mid.substr(new_bounds[op.b0], new_bounds[op.b1] - new_bounds[op.b0]));
    if (!edits.empty()) {
      TextEdit& last = edits.back();
      const std::size_t gap_start = last.index + last.delete_count;
      if (index == gap_start) {
        last.delete_count += removed;
        last.insert += inserted;
        continue;
      }
      // A single kept space between two changes is absorbed. "one two" to "three four" first gives
      // {0, 3, "three"}; the next change starts at 4, after the space at 3, so the result is {0,
      // 7, "three four"}.
      if (index == gap_start + 1 && old_chars[gap_start] == U' ') {
        last.delete_count += 1 + removed;
        last.insert += ' ';
        last.insert += inserted;
        continue;
      }
    }
    edits.push_back({index, removed, std::move(inserted)});
  }
  return edits;
}

// Gives one replaced range however many places differ. Identical texts yield the full length as
// prefix, nothing removed and nothing inserted.
TextAffixes common_affixes(std::string_view old_text, std::string_view new_text) {
  const std::u32string old_chars = decode(old_text);
  const std::u32string new_chars = decode(new_text);
  const Affixes x = affixes_of(old_chars, new_chars);
  const std::size_t end = new_chars.size() - x.suffix;
  return {x.prefix, old_chars.size() - x.prefix - x.suffix,
          encode(std::u32string_view(new_chars).substr(x.prefix, end - x.prefix))};
}

// Positions here are bytes, and the returned views point into `text`, which must outlive them.
std::vector<std::string_view> diff_tokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  for_each_token(
      text.size(), [&](std::size_t& pos) { return next_code_point(text, pos); },
      [&](std::size_t begin, std::size_t end) { tokens.push_back(text.substr(begin, end - begin)); });
  return tokens;
}

}  // namespace wenlo
