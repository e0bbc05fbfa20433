/*
 * Tests how search text is cut into words, how documents are scored and ordered, and how snippets
 * are cut. Tables with hand-computed results pin the rules; then a slow reference,
 * plain_index_search, answers random queries beside the real index while documents are replaced,
 * removed and added. The reference itself calls search_words and search_snippet, so faults in
 * those two show in their own tables and not in the comparison. The random test keeps its vector
 * of documents and the index in step by hand, so a change to one must reach the other before the
 * next query.
 */
#include "core/search/search_query.hpp"

#include <algorithm>
#include <map>
#include <random>
#include <unordered_map>

#include <gtest/gtest.h>

namespace wenlo {
namespace {

SearchDocument doc(std::string id, std::string title, std::string body, std::int64_t time = 0,
                   SearchKind kind = SearchKind::Issue) {
  return SearchDocument{std::move(id), std::move(title), std::move(body), std::nullopt, time, kind};
}

std::vector<std::pair<std::string, std::int64_t>> ranked(const std::vector<SearchHit>& hits) {
  std::vector<std::pair<std::string, std::int64_t>> out;
  for (const auto& h : hits) out.emplace_back(h.id, h.score);
  return out;
}

// The index as a table of postings, built in one pass and queried word by
// word: the plain way, against which the scan is checked.
std::vector<SearchHit> plain_index_search(const std::vector<SearchDocument>& docs, std::string_view query,
                                          std::size_t limit) {
  std::unordered_map<std::string, std::vector<std::pair<std::size_t, std::int64_t>>> postings;
  for (std::size_t i = 0; i < docs.size(); ++i) {
    // Summing per document first gives a term one posting per document: "sync then sync again" in
    // a body yields a single posting of weight 20.
    std::map<std::string, std::int64_t> weights;
    for (const auto& w : search_words(docs[i].title)) weights[w] += 100;
    for (const auto& w : search_words(docs[i].body)) weights[w] += 10;
    for (const auto& [term, weight] : weights) postings[term].emplace_back(i, weight);
  }
  const auto words = search_words(query);
  if (words.empty()) return {};
  std::unordered_map<std::size_t, std::int64_t> running;
  for (std::size_t k = 0; k < words.size(); ++k) {
    std::unordered_map<std::size_t, std::int64_t> scores;
    if (const auto it = postings.find(words[k]); it != postings.end()) {
      for (const auto& [d, w] : it->second) scores[d] += w + 40;
    }
    // The last word may still be half typed, so it also matches longer terms, without the bonus of
    // 40. The strict size test leaves out the word itself, which was counted above and would
    // otherwise score twice.
    if (k + 1 == words.size()) {
      for (const auto& [term, list] : postings) {
        if (term.size() > words[k].size() && term.starts_with(words[k])) {
          for (const auto& [d, w] : list) scores[d] += w;
        }
      }
    }
    // The first word seeds the totals. Each later word keeps the documents found on both sides and
    // adds the scores, so a document must match every word of the query.
    if (k == 0) {
      running = scores;
    } else {
      std::unordered_map<std::size_t, std::int64_t> both;
      for (const auto& [d, s] : running) {
        if (const auto it = scores.find(d); it != scores.end()) both[d] = s + it->second;
      }
      running = both;
    }
    if (running.empty()) return {};
  }
  std::vector<std::pair<std::size_t, std::int64_t>> order(running.begin(), running.end());
  // The hash map yields documents in no fixed order, so the comparison has to settle ties: higher
  // score, then later time, then smaller id. This relies on ids being unique among documents of
  // equal score and time.
  std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second > b.second;
    if (docs[a.first].time != docs[b.first].time) return docs[a.first].time > docs[b.first].time;
    return docs[a.first].id < docs[b.first].id;
  });
  std::vector<SearchHit> hits;
  for (std::size_t i = 0; i < std::min(limit, order.size()); ++i) {
    const auto& d = docs[order[i].first];
    hits.push_back({d.id, d.kind, d.title, search_snippet(d.body, words), d.parent_id, order[i].second});
  }
  return hits;
}

TEST(SearchWords, CutsAtEverythingButLettersAndDigitsAndLowerCases) {
  struct Case {
    std::string_view text;
    std::vector<std::string> words;
  };
  // The apostrophe cuts "Sync's" in two, while the superscript two counts as part of a word. The
  // malformed case is written as two literals because "\xffb" would be read as one longer hex
  // escape.
  const Case cases[] = {
      {"ENG-142: Sync's badge", {"eng", "142", "sync", "s", "badge"}},
      {"  ", {}},
      {"Ünïcode ÉTÉ²x", {"ünïcode", "été²x"}},
      {"ΟΔΟΣ", {"οδος"}},  // the whole word is lower-cased: a final sigma
      {"日本語 テスト", {"日本語", "テスト"}},
      {"a\xff" "b", {"a", "b"}},  // a malformed byte separates
  };
  for (const auto& c : cases) EXPECT_EQ(search_words(c.text), c.words) << c.text;
}

TEST(RunSearchQuery, ScoresAndMatchesAsTheRulesSay) {
  const auto index = build_search_index({
      doc("t-title", "ENG-142 Fix sync", "", 1),
      doc("t-body", "Other", "sync then sync again", 1),
      doc("t-prefix", "Synchronise clocks", "", 1),
      doc("design", "Design plan", "", 1),
  });
  struct Case {
    std::string_view query;
    std::vector<std::pair<std::string, std::int64_t>> hits;
  };
  // For "sync" the title scores 100 + 40, the longer word "synchronise" 100 with no bonus, and the
  // body's two occurrences 2 * 10 + 40 = 60. "desi plan" finds nothing because "desi" is not the
  // last word and so has to match whole.
  const Case cases[] = {
      {"sync", {{"t-title", 140}, {"t-prefix", 100}, {"t-body", 60}}},
      // The first "sync" matches whole words only, so the prefix hit drops out.
      {"sync sync", {{"t-title", 280}, {"t-body", 120}}},
      {"eng-142", {{"t-title", 280}}},
      {"desi", {{"design", 100}}},
      {"desi plan", {}},
      {"plan desi", {{"design", 240}}},
      {"", {}},
      {"-- !!", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ranked(run_search_query(index, c.query)), c.hits) << c.query;
}

TEST(RunSearchQuery, BreaksTiesByTimeThenIdAndHonoursTheLimit) {
  std::vector<SearchDocument> docs;
  // The times cycle through 0, 1 and 2, so the newest are i = 2, 5, 8 and so on, while all scores
  // are equal.
  for (int i = 0; i < 25; ++i) docs.push_back(doc("id-" + std::to_string(100 + i), "Alpha", "", i % 3));
  const auto index = build_search_index(docs);
  const auto hits = run_search_query(index, "alpha");
  ASSERT_EQ(hits.size(), 20u);
  EXPECT_EQ(hits[0].id, "id-102");  // time 2, smallest id
  EXPECT_EQ(hits[1].id, "id-105");
  EXPECT_TRUE(run_search_query(index, "alpha", 0).empty());
  EXPECT_EQ(run_search_query(index, "alpha", 25).size(), 25u);
}

TEST(SearchSnippet, WindowsTheCollapsedBodyAroundTheFirstMatch) {
  const std::string thirty = "abcd match and some more text";  // 29 characters
  std::string three_hundred(300, 'x');
  three_hundred.replace(100, 5, "match");
  struct Case {
    std::string body;
    std::vector<std::string> words;
    std::string snippet;
  };
  // The window opens 24 characters before the match and holds at most 90. A match at 100 starts it
  // at 76; one at 24 starts it at 0, with no leading ellipsis; one at 25 starts it at 1, with one.
  // If no word is found, it starts at the beginning. In the last case the match is at 61, so the
  // window starts at 37 and takes in the last three of the ten dotted capitals.
  const Case cases[] = {
      {thirty, {"match"}, thirty},
      {three_hundred, {"match"}, "\u2026" + three_hundred.substr(76, 90) + "\u2026"},
      {" \n\t \n", {"x"}, ""},
      {"a   b\n\nc", {"c"}, "a b c"},
      {"  nothing here ", {"zzz"}, "nothing here"},
      {std::string(24, 'y') + "match" + std::string(100, 'z'), {"match"},
       std::string(24, 'y') + "match" + std::string(61, 'z') + "\u2026"},
      {std::string(25, 'y') + "match", {"zz", "match"}, "\u2026" + std::string(24, 'y') + "match"},
      // "İ" lower-cases to two characters: the window is placed in the body's own characters.
      {std::string(30, 'I') + "İİİİİİİİİİ" + std::string(20, '.') + " Match", {"match"},
       "\u2026İİİ" + std::string(20, '.') + " Match"},
  };
  for (const auto& c : cases) EXPECT_EQ(search_snippet(c.body, c.words), c.snippet) << c.body;
}

TEST(RunSearchQuery, AnswersWhatThePlainIndexAnswersOverUnicodeCorpora) {
  const std::vector<std::string> vocabulary{"sync", "synchronise", "Sync", "SYNCED", "badge", "plan", "planet",
                                            "été", "Été", "ÉTÉS", "straße", "STRASSE", "日本", "日本語", "ΟΔΟΣ",
                                            "οδός", "42", "4²", "İstanbul", "istanbul", "a", "ab"};
  const std::vector<std::string> separators{" ", "-", "  \n", ", ", "…", "\t", "/"};
  // The fixed seed repeats the same texts on each run of one build. Another compiler may evaluate
  // the arguments that draw from it in another order.
  std::mt19937 random(20261217);
  // ASCII texts take a path of their own: half the rounds hold nothing else.
  const std::vector<std::string> ascii_vocabulary{"sync", "Synchronise", "SYNC", "badge", "plan", "Planet", "42",
                                                  "a", "ab", "sync2", "x"};
  const std::vector<std::string> ascii_separators{" ", "-", "  \n", ", ", "\t", "/", "_"};
  bool ascii_round = false;
  const auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
  const auto text = [&](std::size_t words) {
    std::string out;
    for (std::size_t i = 0; i < words; ++i) {
      out += ascii_round ? pick(ascii_vocabulary) + pick(ascii_separators) : pick(vocabulary) + pick(separators);
    }
    return out;
  };
  for (int round = 0; round < 40; ++round) {
    ascii_round = round % 2 == 0;
    std::vector<SearchDocument> docs;
    for (int i = 0; i < 60; ++i) {
      docs.push_back(doc(std::to_string(random() % 1000) + "-" + std::to_string(i), text(random() % 4), text(random() % 30),
                         static_cast<std::int64_t>(random() % 5)));
    }
    auto index = build_search_index(docs);
    // Between the queries items change, go and come, as the store reports them.
    for (int q = 0; q < 10; ++q) {
      for (int change = static_cast<int>(random() % 4); change > 0; --change) {
        // At most 3 changes before each of 10 queries can remove 30 of the 60 documents, so docs
        // is never empty and the modulo is never by zero.
        auto at = random() % docs.size();
        switch (random() % 3) {
          case 0:
            docs[at] = doc(docs[at].id, text(random() % 4), text(random() % 30), static_cast<std::int64_t>(random() % 5),
                           docs[at].kind);
            break;
          case 1:
            // Has to come before the erase, which moves another document into docs[at] or leaves
            // it past the end.
            index.remove(docs[at].kind, docs[at].id);
            docs.erase(docs.begin() + static_cast<std::ptrdiff_t>(at));
            // Goes on with the next change of the loop, past the put below, which would use a
            // stale position.
            continue;
          default:
            docs.push_back(doc("new-" + std::to_string(round) + "-" + std::to_string(q) + "-" + std::to_string(change),
                               text(random() % 4), text(random() % 30)));
            docs.back().kind = SearchKind::Comment;
            at = docs.size() - 1;
        }
        const auto& d = docs[at];
        index.put({d.id, d.title, d.body, std::nullopt, d.time, d.kind});
      }
      auto query = text(1 + random() % 3);
      if (random() % 2) query = query.substr(0, query.size() / 2);  // a cut last word
      const auto limit = static_cast<std::size_t>(random() % 30);
      const auto got = run_search_query(index, query, limit);
      const auto want = plain_index_search(docs, query, limit);
      // Stops on a difference in length, so the loop after it can index both lists. Comparing
      // snippets also shows an index that still holds an item's old body.
      ASSERT_EQ(ranked(got), ranked(want)) << query;
      for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i].snippet, want[i].snippet);
      // The scan a search falls back on answers the same.
      SearchRun run(query, limit);
      for (const auto& d : docs) run.offer({d.id, d.title, d.body, std::nullopt, d.time, d.kind});
      ASSERT_EQ(ranked(std::move(run).hits()), ranked(want)) << query;
    }
  }
}

TEST(SearchIndex, KeepsAnsweringWhileMostItemsAreReplacedManyTimesOver) {
  SearchIndex index;
  // Odd versions put "sync" in the title and even ones "badge", so after version 3 a hit for
  // "badge" could come only from an entry that was not replaced.
  const auto put = [&index](int n, int version) {
    const auto id = std::to_string(n);
    const auto title = "item " + id + (version % 2 ? " sync" : " badge");
    index.put({id, title, "v" + std::to_string(version), std::nullopt, n, SearchKind::Issue});
  };
  for (int version = 0; version < 4; ++version) {
    for (int n = 0; n < 1000; ++n) put(n, version);
  }
  for (int n = 0; n < 500; ++n) index.remove(SearchKind::Issue, std::to_string(n));
  EXPECT_EQ(index.size(), 500u);
  EXPECT_TRUE(index.query("badge", 1000).empty());
  const auto hits = index.query("sync", 1000);
  ASSERT_EQ(hits.size(), 500u);
  EXPECT_EQ(hits.front().id, "999");  // the newest first among equal scores
  EXPECT_EQ(hits.front().snippet, "v3");
  // The same id of another kind is another item.
  index.put({"999", "a sync comment", "", std::nullopt, 0, SearchKind::Comment});
  EXPECT_EQ(index.query("sync", 1000).size(), 501u);
}

}  // namespace
}  // namespace wenlo
