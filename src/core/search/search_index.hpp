// A search index kept between queries: every item's words with their weight
// in it, so a query reads the postings of its own words and nothing else.
// Items come and go one at a time as the store tells what changed.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/messages/results_tools.hpp"
#include "core/model/desk.hpp"

namespace wenlo {

class SearchIndex {
 public:
  // Adds the item, in place of one of the same kind and id.
  void put(const SearchDocumentView& doc);
  // An item not held is no error.
  void remove(SearchKind kind, std::string_view id);
  std::size_t size() const { return slot_of_.size(); }

  // The hits, best first, at most `limit` (20 when none): what a scan of
  // every item with SearchRun answers.
  std::vector<SearchHit> query(std::string_view query, std::optional<std::size_t> limit = std::nullopt) const;

 private:
  struct Posting {
    std::uint32_t slot;
    std::int64_t weight;  // 100 a title occurrence, 10 a body occurrence
  };
  struct Slot {
    SearchDocument doc;
    bool live = true;
  };
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Scored = std::vector<std::pair<std::uint32_t, std::int64_t>>;

  std::uint32_t term_id(std::string_view word);
  void post(std::uint32_t slot);
  Scored postings_of(std::string_view word, bool prefix) const;
  void compact();

  // Slots only grow: a changed item takes a new one, so every postings list
  // stays in slot order. Dead slots are skipped, and dropped once they
  // outnumber the live ones.
  std::vector<Slot> slots_;
  std::size_t dead_ = 0;
  std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> slot_of_;  // kind letter + id
  // Term ids by word: open addressing over the words' hashes, every word
  // looked up once per occurrence while items are posted.
  struct TermSlot {
    std::size_t hash = 0;
    std::uint32_t term = kNoTerm;
  };
  static constexpr std::uint32_t kNoTerm = 0xFFFFFFFFu;
  std::optional<std::uint32_t> find_term(std::string_view word, std::size_t hash) const;
  std::vector<TermSlot> term_table_;
  std::vector<std::string> terms_;  // by term id
  std::map<std::string, std::uint32_t, std::less<>> sorted_terms_;  // for the last word's longer words
  std::vector<std::vector<Posting>> postings_;  // by term id
  std::vector<std::int64_t> weight_of_term_;  // zero but while an item is posted
};

}  // namespace wenlo
