/*
 * These tests create, update, list and delete saved views and compare the stored rows with the
 * journal. A view's spec is journalled twice over: as separate keys and as one text under "spec",
 * the same text the table holds. Updates journal just what changed, so the tests follow one view
 * through several calls and compare the keys of each entry. Refused calls are checked by the size
 * of the journal before and after.
 */
#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "core/records/views.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/model/view.hpp"
#include "core/store/plan_fixture.hpp"

namespace wenlo {
namespace {

class ViewsTest : public test::PlanFixture {
 protected:
  // A failure is recorded and an empty view returned, so the calling test goes on without reading
  // a missing value.
  View add(const std::string& name, std::optional<std::string_view> team = {}, const std::string& owner = kAna,
           bool shared = false) {
    auto v = create_view(store(), kWorkspace, owner, name, board_, team, shared);
    EXPECT_TRUE(v) << v.error().display();
    return v.value_or(View{});
  }
  // Keeps the order in which the fields stand, and the tests compare that order too: layout comes
  // before filters, which is not alphabetical.
  std::vector<std::string> keys_of(const json::Value& fields) {
    std::vector<std::string> out;
    for (const auto& [key, value] : fields.items()) out.push_back(key);
    return out;
  }
  ViewSpec board_{Layout::Board, GroupBy::State, SortBy::Priority, SortDirection::Descending, {}, true};
};

TEST_F(ViewsTest, ANewViewIsTrimmedLastInItsWorkspaceAndJournalledWithItsSpecText) {
  View mine = add("  Mine ");
  EXPECT_EQ(mine.name, "Mine");
  EXPECT_EQ(mine.description, std::nullopt);
  // The first position in an empty workspace. Later ones are texts that sort after it, so views
  // are ordered by comparing strings.
  EXPECT_EQ(mine.position, "a0");
  EXPECT_EQ(mine.created_at, mine.updated_at);
  auto entries = journal("views", mine.id);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].op, "insert");
  // The journal leaves out the time of the update, so it is taken from the expected value as well.
  // The spec's text is then added beside the keys that to_value already spreads out.
  json::Value want = without_updated_at(json::to_value(mine));
  want["spec"] = json::to_text(board_);
  EXPECT_EQ(entries[0].fields, want);
  for (const char* key : {"layout", "groupBy", "sortBy", "sortDirection", "filters", "showEmptyGroups", "spec"})
    EXPECT_TRUE(entries[0].fields.contains(key)) << key;
  EXPECT_EQ(texts("SELECT spec FROM views"), std::vector<std::string>{json::to_text(board_)});

  // Placed after the workspace's last view, whatever its team.
  View team = add("Team", kTeam);
  View last = add("Last");
  EXPECT_LT(mine.position, team.position);
  EXPECT_LT(team.position, last.position);

  // Counted after the three views above, so the two refusals have to leave it unchanged: a name
  // that is blank once trimmed, and a team that does not exist.
  const std::int64_t before = journal_size();
  expect_refused(create_view(store(), kWorkspace, kAna, " \t", board_, std::nullopt, false), ErrorKind::Invalid,
                 "A view needs a name.");
  EXPECT_EQ(create_view(store(), kWorkspace, kAna, "Lost", board_, "t9", false).error().kind(), ErrorKind::NotFound);
  EXPECT_EQ(journal_size(), before);
}

TEST_F(ViewsTest, UpdatingJournalsTheNameOrTheChangedSpecKeysWithTheSpecText) {
  View v = add("Mine");
  // Differs from the stored spec in layout and filters alone, so grouping and sorting must not
  // appear in the journal.
  ViewSpec listed = board_;
  listed.layout = Layout::List;
  listed.filters.push_back(filter::Priority{{"high"}});
  struct Case {
    const char* what;
    std::optional<std::string_view> name;
    std::optional<ViewSpec> spec;
    std::vector<std::string> fields;
  };
  // The cases run in order on one view, and each builds on the one before. The third is unchanged
  // only because the first stored "Renamed" without its spaces and the second stored this spec.
  const Case cases[] = {
      {"name", " Renamed ", std::nullopt, {"name"}},
      {"spec", std::nullopt, listed, {"layout", "filters", "spec"}},
      {"both unchanged", "Renamed", listed, {}},
      {"nothing given", std::nullopt, std::nullopt, {}},
  };
  View was = v;
  for (const Case& c : cases) {
    const std::size_t before = journal("views", v.id).size();
    auto got = update_view(store(), v.id, c.name, c.spec);
    ASSERT_TRUE(got) << c.what << ": " << got.error().display();
    auto entries = journal("views", v.id);
    ASSERT_EQ(entries.size(), before + (c.fields.empty() ? 0 : 1)) << c.what;
    if (!c.fields.empty()) {
      EXPECT_EQ(keys_of(entries.back().fields), c.fields) << c.what;
    }
    // Giving a name or a spec moves the update time forward even when the values are the same and
    // nothing is journalled. With neither given, the time is not checked.
    if (c.name || c.spec) {
      EXPECT_GT(got->updated_at, was.updated_at) << c.what;
    }
    was = *got;
  }
  EXPECT_EQ(was.name, "Renamed");
  EXPECT_EQ(json::to_text(was.spec), json::to_text(listed));
  // The last two cases added no entry, so the latest one is still the spec change.
  EXPECT_EQ(last_fields("views", v.id)["spec"], json::to_text(listed));

  const std::int64_t before = journal_size();
  struct Refused {
    const char* id;
    const char* name;
    ErrorKind kind;
    std::string text;
  };
  // The view is looked for before its new name is read.
  const Refused refused[] = {
      {"v9", "", ErrorKind::NotFound, "view v9"},
      {"v9", "Fine", ErrorKind::NotFound, "view v9"},
      {nullptr, "  ", ErrorKind::Invalid, "A view needs a name."},
  };
  for (const Refused& r : refused) {
    // A null id stands for the view made above, whose id is not known until the test runs.
    expect_refused(update_view(store(), r.id ? r.id : v.id, r.name, std::nullopt), r.kind, r.text);
  }
  EXPECT_EQ(journal_size(), before);
}

// The three views differ in owner, team and sharing, and all are listed: load_views narrows by
// workspace alone. They come in the order they were added, which is the order of their positions.
TEST_F(ViewsTest, EveryViewOfTheWorkspaceIsListedAndDeletingOneIsJournalled) {
  add_other_workspace();
  View a = add("A", std::nullopt, kAna, true);
  View b = add("B", kTeam, kBen, false);
  View c = add("C", std::nullopt, kCai, false);
  ASSERT_TRUE(create_view(store(), "w2", kAna, "Elsewhere", board_, std::nullopt, false));
  auto listed = load_views(store(), kWorkspace).value();
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].id, a.id);
  EXPECT_EQ(listed[1].id, b.id);
  EXPECT_EQ(listed[2].id, c.id);
  // Compares the whole view as JSON, so the loaded spec, team and times must match what
  // create_view returned.
  EXPECT_EQ(json::to_value(listed[1]), json::to_value(b));

  ASSERT_TRUE(delete_view(store(), b.id));
  EXPECT_EQ(journal("views", b.id).back().op, "delete");
  EXPECT_EQ(load_views(store(), kWorkspace).value().size(), 2u);
  const std::int64_t before = journal_size();
  // Deleting a view that is already gone is an error and adds nothing to the journal.
  expect_error(delete_view(store(), b.id).error(), ErrorKind::NotFound, "view " + b.id);
  EXPECT_EQ(journal_size(), before);
}

}  // namespace
}  // namespace wenlo
