/*
 * Keeps a word index of documents in memory and answers ranked queries from it. Storing a document
 * appends a slot and adds one posting per distinct word; removing one just marks its slot dead,
 * and lookups skip dead slots until a rebuild drops them. Slots are only appended, so each posting
 * list stays in ascending slot order, which the step-by-step intersection in a query depends on.
 * The term texts, postings and scratch weights are parallel arrays indexed by term id and have to
 * grow together.
 */
#include "core/search/search_index.hpp"

#include <algorithm>

#include "core/search/search_query.hpp"
#include "core/search/search_words.hpp"
#include "core/util/unicode.hpp"

namespace wenlo {
namespace {

// Weights add up per occurrence: a word once in the title and twice in the body scores 100 + 2 *
// 10 = 120.
constexpr std::int64_t kIndexTitleWeight = 100;
constexpr std::int64_t kIndexBodyWeight = 10;
// Added once per item and query word, not per occurrence, so that 120 becomes 160 on an exact
// match.
constexpr std::int64_t kIndexWholeWordBonus = 40;
// Dead slots are dropped once they outnumber the live ones by this much.
constexpr std::size_t kDeadSlack = 1024;

// The leading character keeps equal ids of different kinds apart.
std::string slot_key(SearchKind kind, std::string_view id) {
  std::string key(1, static_cast<char>('0' + static_cast<int>(kind)));
  key += id;
  return key;
}

}  // namespace

std::optional<std::uint32_t> SearchIndex::find_term(std::string_view word, std::size_t hash) const {
  if (term_table_.empty()) return std::nullopt;
  // Masking works as a modulo because the table size is a power of two: it starts at 1024 and
  // doubles. The probe ends because an empty entry is always left.
  const std::size_t mask = term_table_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const auto& slot = term_table_[at];
    if (slot.term == kNoTerm) return std::nullopt;
    if (slot.hash == hash && terms_[slot.term] == word) return slot.term;
  }
}

std::uint32_t SearchIndex::term_id(std::string_view word) {
  const std::size_t hash = std::hash<std::string_view>{}(word);
  if (const auto found = find_term(word, hash)) return *found;
  // Kept at most half full, so a probe ends soon.
  if ((terms_.size() + 1) * 2 > term_table_.size()) {
    // The 513th term is the first to grow the table: (512 + 1) * 2 = 1026 exceeds 1024. Entries
    // move by their stored hash, so no word is hashed again.
    std::vector<TermSlot> grown(std::max<std::size_t>(1024, term_table_.size() * 2));
    for (const auto& slot : term_table_) {
      if (slot.term == kNoTerm) continue;
      std::size_t at = slot.hash & (grown.size() - 1);
      while (grown[at].term != kNoTerm) at = (at + 1) & (grown.size() - 1);
      grown[at] = slot;
    }
    term_table_ = std::move(grown);
  }
  const auto id = static_cast<std::uint32_t>(terms_.size());
  std::size_t at = hash & (term_table_.size() - 1);
  while (term_table_[at].term != kNoTerm) at = (at + 1) & (term_table_.size() - 1);
  term_table_[at] = {hash, id};
  terms_.emplace_back(word);
  postings_.emplace_back();
  weight_of_term_.push_back(0);
  sorted_terms_.emplace(std::string(word), id);
  return id;
}

// Each word's weight in the item summed in a table by term, then one posting
// a word: no word is copied unless it is new to the index.
void SearchIndex::post(std::uint32_t slot) {
  std::vector<std::uint32_t> touched;
  std::string lowered;
  const auto add = [&](std::string_view text, std::int64_t weight) {
    for_each_search_word(text, [&](std::string_view word, bool ascii) {
      if (ascii) {
        lowered.assign(word);
        for (char& c : lowered) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      } else {
        lowered = to_lower(word);
      }
      const auto term = term_id(lowered);
      // A zero weight marks the term's first sight in this document, which is why the loop below
      // sets each touched weight back to zero.
      if (weight_of_term_[term] == 0) touched.push_back(term);
      weight_of_term_[term] += weight;
    });
  };
  add(slots_[slot].doc.title, kIndexTitleWeight);
  add(slots_[slot].doc.body, kIndexBodyWeight);
  for (const auto term : touched) {
    postings_[term].push_back({slot, weight_of_term_[term]});
    weight_of_term_[term] = 0;
  }
}

void SearchIndex::put(const SearchDocumentView& doc) {
  // This has to come before the slot number is taken, since removing can compact and renumber the
  // slots.
  remove(doc.kind, doc.id);
  const auto slot = static_cast<std::uint32_t>(slots_.size());
  slots_.push_back({doc.owned(), true});
  slot_of_.emplace(slot_key(doc.kind, doc.id), slot);
  post(slot);
}

void SearchIndex::remove(SearchKind kind, std::string_view id) {
  const auto it = slot_of_.find(std::string_view(slot_key(kind, id)));
  if (it == slot_of_.end()) return;
  auto& slot = slots_[it->second];
  slot.live = false;
  slot.doc = {};
  slot_of_.erase(it);
  // With 5000 live items, the 6025th dead slot starts the rebuild.
  if (++dead_ > slot_of_.size() + kDeadSlack) compact();
}

void SearchIndex::compact() {
  // Survivors are moved out before the index is reset and keep their order. Posting them again
  // also drops words that no live item uses.
  std::vector<Slot> live;
  live.reserve(slot_of_.size());
  for (auto& s : slots_) {
    if (s.live) live.push_back(std::move(s));
  }
  *this = SearchIndex{};
  slots_ = std::move(live);
  for (std::uint32_t i = 0; i < slots_.size(); ++i) {
    slot_of_.emplace(slot_key(slots_[i].doc.kind, slots_[i].doc.id), i);
    post(i);
  }
}

// The live items holding `word` (or, for the last query word, a longer word
// it begins), each once, in slot order, with the word's score in it.
SearchIndex::Scored SearchIndex::postings_of(std::string_view word, bool prefix) const {
  Scored out;
  if (const auto term = find_term(word, std::hash<std::string_view>{}(word))) {
    for (const auto& p : postings_[*term]) {
      if (slots_[p.slot].live) out.emplace_back(p.slot, p.weight + kIndexWholeWordBonus);
    }
  }
  if (!prefix) return out;
  bool longer = false;
  // Starting past the exact word keeps it from being counted twice.
  for (auto it = sorted_terms_.upper_bound(word); it != sorted_terms_.end() && it->first.starts_with(word); ++it) {
    for (const auto& p : postings_[it->second]) {
      if (slots_[p.slot].live) out.emplace_back(p.slot, p.weight);
    }
    longer = true;
  }
  if (!longer) return out;
  // An item can hold several longer words: for "car", 10 from "care" and 100 from "cart" fold into
  // one entry of 110.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (kept > 0 && out[kept - 1].first == out[i].first) {
      out[kept - 1].second += out[i].second;
    } else {
      out[kept++] = out[i];
    }
  }
  out.resize(kept);
  return out;
}

std::vector<SearchHit> SearchIndex::query(std::string_view query, std::optional<std::size_t> limit) const {
  const auto words = search_words(query);
  const std::size_t wanted = limit.value_or(kDefaultSearchLimit);
  if (words.empty() || wanted == 0) return {};
  Scored running;
  for (std::size_t k = 0; k < words.size(); ++k) {
    // Just the last word may match as a prefix, as it may still be being typed.
    auto scores = postings_of(words[k], k + 1 == words.size());
    if (k == 0) {
      running = std::move(scores);
    } else {
      Scored both;
      // Both lists ascend by slot, so j never has to step back.
      std::size_t j = 0;
      for (const auto& [slot, score] : running) {
        while (j < scores.size() && scores[j].first < slot) ++j;
        if (j < scores.size() && scores[j].first == slot) both.emplace_back(slot, score + scores[j].second);
      }
      running = std::move(both);
    }
    if (running.empty()) return {};
  }
  // Equal scores go to the later time, then the smaller id, so results keep a stable order.
  const auto better = [this](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second > b.second;
    const auto& da = slots_[a.first].doc;
    const auto& db = slots_[b.first].doc;
    if (da.time != db.time) return da.time > db.time;
    return da.id < db.id;
  };
  const std::size_t n = std::min(wanted, running.size());
  // Just the first n places are sorted; the rest are never read.
  std::partial_sort(running.begin(), running.begin() + static_cast<std::ptrdiff_t>(n), running.end(), better);
  std::vector<SearchHit> hits;
  hits.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto& d = slots_[running[i].first].doc;
    hits.push_back({d.id, d.kind, d.title, search_snippet(d.body, words), d.parent_id, running[i].second});
  }
  return hits;
}

}  // namespace wenlo
