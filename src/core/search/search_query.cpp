#include "core/search/search_query.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/search/search_index.hpp"
#include "core/search/search_words.hpp"

namespace wenlo {
namespace {

constexpr std::int64_t kTitleWeight = 100;
constexpr std::int64_t kBodyWeight = 10;
constexpr std::int64_t kWholeWordBonus = 40;

char lower_ascii_byte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// `word` (ASCII, any case) begins with `lowered`, which is lower case.
bool ascii_starts_with(std::string_view word, std::string_view lowered) {
  for (std::size_t i = 0; i < lowered.size(); ++i) {
    if (lower_ascii_byte(word[i]) != lowered[i]) return false;
  }
  return true;
}

bool is_ascii_alnum(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z');
}

// Eight bytes at a time: most texts are ASCII and this runs on every one.
bool all_ascii(std::string_view text) {
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t chunk;
    std::memcpy(&chunk, text.data() + i, 8);
    if (chunk & 0x8080808080808080ULL) return false;
  }
  for (; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  }
  return true;
}

// Walks the positions of a text holding either of two bytes (a letter in
// both cases), each found by memchr and each text byte looked at once per byte.
class ByteFinder {
 public:
  ByteFinder(std::string_view text, char a, char b) : text_(text), bytes_{a, b}, next_{find(0, 0), a == b ? npos : find(1, 0)} {}

  // The first position at or after `from`, npos when none.
  std::size_t next(std::size_t from) {
    for (int k = 0; k < 2; ++k) {
      if (next_[k] != npos && next_[k] < from) next_[k] = find(k, from);
    }
    return std::min(next_[0], next_[1]);
  }

 private:
  static constexpr std::size_t npos = std::string_view::npos;
  std::size_t find(int k, std::size_t from) const {
    if (from >= text_.size()) return npos;
    const auto* at = static_cast<const char*>(std::memchr(text_.data() + from, bytes_[k], text_.size() - from));
    return at ? static_cast<std::size_t>(at - text_.data()) : npos;
  }
  std::string_view text_;
  char bytes_[2];
  std::size_t next_[2];
};

}  // namespace

// Named, not anonymous: SearchRun::State, a class with linkage, holds these.
namespace search_scoring {

struct QueryTerm {
  std::string word;  // lower case
  bool ascii = true;
  bool prefix = false;  // the last query word also matches longer words
};

// What one document holds of one query term.
struct TermWeight {
  std::int64_t whole = 0;
  std::int64_t longer = 0;
};

class DocumentScorer {
 public:
  explicit DocumentScorer(const std::vector<std::string>& words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
      terms_.push_back({words[i], is_ascii(words[i]), i + 1 == words.size()});
    }
    weights_.resize(terms_.size());
  }

  // The document's score, none when some query word is missing from it.
  std::optional<std::int64_t> score(std::string_view title, std::string_view body) {
    std::fill(weights_.begin(), weights_.end(), TermWeight{});
    weigh(title, kTitleWeight);
    weigh(body, kBodyWeight);
    std::int64_t total = 0;
    for (const auto& w : weights_) {
      if (w.whole == 0 && w.longer == 0) return std::nullopt;
      total += (w.whole > 0 ? w.whole + kWholeWordBonus : 0) + w.longer;
    }
    return total;
  }

 private:
  void weigh(std::string_view text, std::int64_t weight) {
    if (!all_ascii(text)) return weigh_words(text, weight);
    for (std::size_t i = 0; i < terms_.size(); ++i) {
      if (terms_[i].ascii) weigh_ascii_occurrences(text, i, weight);
    }
  }

  // Any text: every word cut out and compared.
  void weigh_words(std::string_view text, std::int64_t weight) {
    for_each_search_word(text, [&](std::string_view word, bool ascii) {
      if (ascii) {
        weigh_ascii_word(word, weight);
      } else {
        weigh_lowered_word(to_lower(word), weight);
      }
    });
  }

  // ASCII text: only where the term's first letter stands at a word's start
  // is anything compared, so the text is walked at memchr's pace.
  void weigh_ascii_occurrences(std::string_view text, std::size_t i, std::int64_t weight) {
    const auto& term = terms_[i];
    const char first = term.word[0];
    const char other = first >= 'a' && first <= 'z' ? static_cast<char>(first - 'a' + 'A') : first;
    ByteFinder finder(text, first, other);
    std::size_t pos = 0;
    while (pos < text.size()) {
      const std::size_t at = finder.next(pos);
      if (at == std::string_view::npos) return;
      pos = at + 1;
      if (at > 0 && is_ascii_alnum(text[at - 1])) continue;
      if (text.size() - at < term.word.size() || !ascii_starts_with(text.substr(at), term.word)) continue;
      std::size_t end = at + term.word.size();
      if (end == text.size() || !is_ascii_alnum(text[end])) {
        weights_[i].whole += weight;
      } else if (term.prefix) {
        weights_[i].longer += weight;
      }
      while (end < text.size() && is_ascii_alnum(text[end])) ++end;
      pos = end;
    }
  }

  void weigh_ascii_word(std::string_view word, std::int64_t weight) {
    for (std::size_t i = 0; i < terms_.size(); ++i) {
      const auto& term = terms_[i];
      // An ASCII word lower-cases to ASCII: it cannot hold another term.
      if (!term.ascii || word.size() < term.word.size() || !ascii_starts_with(word, term.word)) continue;
      if (word.size() == term.word.size()) {
        weights_[i].whole += weight;
      } else if (term.prefix) {
        weights_[i].longer += weight;
      }
    }
  }

  void weigh_lowered_word(std::string_view word, std::int64_t weight) {
    for (std::size_t i = 0; i < terms_.size(); ++i) {
      const auto& term = terms_[i];
      if (!word.starts_with(term.word)) continue;
      if (word.size() == term.word.size()) {
        weights_[i].whole += weight;
      } else if (term.prefix) {
        weights_[i].longer += weight;
      }
    }
  }

  std::vector<QueryTerm> terms_;
  std::vector<TermWeight> weights_;
};

struct ScoredDocument {
  SearchDocument doc;
  std::int64_t score;
};

}  // namespace search_scoring

using search_scoring::DocumentScorer;
using search_scoring::ScoredDocument;

namespace {

// Better first: score, then the newer time, then the id.
bool ranks_before(const ScoredDocument& a, const ScoredDocument& b) {
  if (a.score != b.score) return a.score > b.score;
  if (a.doc.time != b.doc.time) return a.doc.time > b.doc.time;
  return a.doc.id < b.doc.id;
}

// Whether a document not yet copied would rank before `kept`.
bool would_rank_before(const SearchDocumentView& doc, std::int64_t score, const ScoredDocument& kept) {
  if (score != kept.score) return score > kept.score;
  if (doc.time != kept.doc.time) return doc.time > kept.doc.time;
  return doc.id < kept.doc.id;
}

}  // namespace

std::vector<std::string> search_words(std::string_view text) {
  std::vector<std::string> words;
  for_each_search_word(text, [&](std::string_view word, bool ascii) {
    words.push_back(ascii ? ascii_lower(word) : to_lower(word));
  });
  return words;
}

SearchIndex build_search_index(const std::vector<SearchDocument>& corpus) {
  SearchIndex index;
  for (const auto& d : corpus) {
    index.put({d.id, d.title, d.body, d.parent_id ? std::optional<std::string_view>(*d.parent_id) : std::nullopt, d.time,
               d.kind});
  }
  return index;
}

// The best `wanted` so far sit in a heap whose top is the worst of them, so
// a newcomer is weighed against one document and copied only when it wins.
struct SearchRun::State {
  std::vector<std::string> words;
  std::size_t wanted;
  DocumentScorer scorer;
  std::vector<ScoredDocument> kept;

  State(std::vector<std::string> w, std::size_t n) : words(std::move(w)), wanted(n), scorer(words) {}
};

SearchRun::SearchRun(std::string_view query, std::optional<std::size_t> limit)
    : state_(std::make_unique<State>(search_words(query), limit.value_or(kDefaultSearchLimit))) {}
SearchRun::~SearchRun() = default;
SearchRun::SearchRun(SearchRun&&) noexcept = default;

bool SearchRun::wants_documents() const { return !state_->words.empty() && state_->wanted > 0; }

void SearchRun::offer(const SearchDocumentView& doc) {
  auto& s = *state_;
  if (!wants_documents()) return;
  const auto score = s.scorer.score(doc.title, doc.body);
  if (!score) return;
  if (s.kept.size() < s.wanted) {
    s.kept.push_back({doc.owned(), *score});
    std::push_heap(s.kept.begin(), s.kept.end(), ranks_before);
    return;
  }
  if (!would_rank_before(doc, *score, s.kept.front())) return;
  std::pop_heap(s.kept.begin(), s.kept.end(), ranks_before);
  s.kept.back() = {doc.owned(), *score};
  std::push_heap(s.kept.begin(), s.kept.end(), ranks_before);
}

std::vector<SearchHit> SearchRun::hits() && {
  auto& s = *state_;
  std::sort_heap(s.kept.begin(), s.kept.end(), ranks_before);
  std::vector<SearchHit> hits;
  hits.reserve(s.kept.size());
  for (auto& [doc, score] : s.kept) {
    auto snippet = search_snippet(doc.body, s.words);
    hits.push_back({std::move(doc.id), doc.kind, std::move(doc.title), std::move(snippet), std::move(doc.parent_id), score});
  }
  return hits;
}

std::vector<SearchHit> run_search_query(const SearchIndex& index, std::string_view query,
                                        std::optional<std::size_t> limit) {
  return index.query(query, limit);
}

}  // namespace wenlo
