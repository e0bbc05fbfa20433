// Search over one workspace's items: words, scores and snippets.
//
// A word is a run of letters and digits (Unicode alphabetic or numeric),
// lower-cased. A document scores, per query word, 100 per occurrence in its
// title and 10 per occurrence in its body, plus 40 when the word occurs whole;
// the last query word also matches as a prefix of longer words (without the
// 40). Every query word must match. Hits are ordered by score, then newer
// time, then id.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/messages/results_tools.hpp"
#include "core/model/desk.hpp"
#include "core/search/search_index.hpp"

namespace wenlo {

inline constexpr std::size_t kDefaultSearchLimit = 20;

// "ENG-142: Sync's badge" gives eng, 142, sync, s, badge.
std::vector<std::string> search_words(std::string_view text);

SearchIndex build_search_index(const std::vector<SearchDocument>& corpus);

// The hits, best first, at most `limit` of them (20 when none).
std::vector<SearchHit> run_search_query(const SearchIndex& index, std::string_view query,
                                        std::optional<std::size_t> limit = std::nullopt);

// One query over documents offered one at a time (as the store reads them):
// each is scored where it lies and copied only while it ranks among the
// best `limit`. The plain way, for a search that cannot use a kept index;
// answers what the index answers over the same items.
class SearchRun {
 public:
  SearchRun(std::string_view query, std::optional<std::size_t> limit = std::nullopt);
  ~SearchRun();
  SearchRun(SearchRun&&) noexcept;

  // False when no document can be a hit (no words, or a limit of 0): then
  // the corpus need not be read at all.
  bool wants_documents() const;
  void offer(const SearchDocumentView& doc);
  std::vector<SearchHit> hits() &&;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The body around the first occurrence of any query word (a plain substring
// of the lower-cased, white-space-collapsed body): up to 90 characters,
// starting 24 before the match, with "…" where text was left out.
std::string search_snippet(std::string_view body, const std::vector<std::string>& query_words);

}  // namespace wenlo
