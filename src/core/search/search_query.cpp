#include "core/search/search_query.hpp"

#include <algorithm>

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
  std::optional<std::int64_t> score(const SearchDocument& doc) {
    std::fill(weights_.begin(), weights_.end(), TermWeight{});
    weigh(doc.title, kTitleWeight);
    weigh(doc.body, kBodyWeight);
    std::int64_t total = 0;
    for (const auto& w : weights_) {
      if (w.whole == 0 && w.longer == 0) return std::nullopt;
      total += (w.whole > 0 ? w.whole + kWholeWordBonus : 0) + w.longer;
    }
    return total;
  }

 private:
  void weigh(std::string_view text, std::int64_t weight) {
    for_each_search_word(text, [&](std::string_view word, bool ascii) {
      if (ascii) {
        weigh_ascii_word(word, weight);
      } else {
        weigh_lowered_word(to_lower(word), weight);
      }
    });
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
  std::size_t position;
  std::int64_t score;
};

}  // namespace

std::vector<std::string> search_words(std::string_view text) {
  std::vector<std::string> words;
  for_each_search_word(text, [&](std::string_view word, bool ascii) {
    words.push_back(ascii ? ascii_lower(word) : to_lower(word));
  });
  return words;
}

SearchIndex build_search_index(std::vector<SearchDocument> corpus) { return SearchIndex{std::move(corpus)}; }

std::vector<SearchHit> run_search_query(const SearchIndex& index, std::string_view query,
                                        std::optional<std::size_t> limit) {
  const auto words = search_words(query);
  const auto wanted = limit.value_or(kDefaultSearchLimit);
  if (words.empty() || wanted == 0) return {};
  DocumentScorer scorer(words);
  std::vector<ScoredDocument> scored;
  for (std::size_t i = 0; i < index.documents.size(); ++i) {
    if (const auto score = scorer.score(index.documents[i])) scored.push_back({i, *score});
  }
  const auto& docs = index.documents;
  const auto better = [&](const ScoredDocument& a, const ScoredDocument& b) {
    if (a.score != b.score) return a.score > b.score;
    const auto& da = docs[a.position];
    const auto& db = docs[b.position];
    if (da.time != db.time) return da.time > db.time;
    return da.id < db.id;
  };
  const auto kept = std::min(wanted, scored.size());
  std::partial_sort(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(kept), scored.end(), better);
  std::vector<SearchHit> hits;
  hits.reserve(kept);
  for (std::size_t i = 0; i < kept; ++i) {
    const auto& doc = docs[scored[i].position];
    hits.push_back({doc.id, doc.kind, doc.title, search_snippet(doc.body, words), doc.parent_id, scored[i].score});
  }
  return hits;
}

}  // namespace wenlo
