/*
 * Exercises tags and links between tasks through the store, and compares each change with the
 * stored rows and the journal. Changing a task's tags or links journals the whole resulting list
 * under the task rather than the single addition or removal. Neither adds to the task's history or
 * moves its updated time. Refused calls must leave rows and journal as they were, which the tests
 * check by counting before and after. The link tests derive from the tag tests to share their
 * helpers, and start with three tasks.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/json/value_tree.hpp"
#include "core/model/issue.hpp"
#include "core/store/board_fixture.hpp"
#include "core/store/journal_entries.hpp"
#include "core/records/labels_links.hpp"
#include "core/store/stored_time.hpp"

namespace wenlo {
namespace {

class LabelsTest : public test::BoardFixture {
 protected:
  std::vector<std::string> label_names() {
    std::vector<std::string> out;
    auto labels = load_labels(store(), kWorkspace).value();
    for (const Label& l : labels) out.push_back(l.name);
    return out;
  }
  // Sorted because tag ids are generated, so the order in which tags were created says nothing
  // about how their ids compare.
  std::vector<std::string> tags_of(const std::string& issue_id) {
    auto ids = load_issue_label_ids(store(), issue_id).value();
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  // The journal helper returns entries oldest first, so the last is the newest. With no entries
  // the expectation fails and a null value is returned, which avoids calling back() on an empty
  // vector.
  json::Value last_fields(const std::string& entity, const std::string& id) {
    auto entries = test::journal_entries(store(), entity, id);
    EXPECT_FALSE(entries.empty());
    return entries.empty() ? json::Value() : entries.back().fields;
  }
  // A NotFound error is compared as its entity word and id, such as "task z"; other kinds are
  // compared by their display text.
  static void expect_error(const CoreError& e, ErrorKind kind, const std::string& text) {
    EXPECT_EQ(e.kind(), kind) << text;
    std::string got = kind == ErrorKind::NotFound ? std::string(e.entity()) + " " + e.id() : e.display();
    EXPECT_EQ(got, text);
  }
};

TEST_F(LabelsTest, CreatingTrimsTheNameAndJournalsTheTag) {
  Label bug = create_label(store(), kWorkspace, "  Bug ", "#f00").value();
  EXPECT_EQ(bug.name, "Bug");
  EXPECT_EQ(bug.color, "#f00");
  EXPECT_EQ(bug.description, std::nullopt);
  auto entries = test::journal_entries(store(), "labels", bug.id);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].op, "insert");
  // The insert entry carries the tag's full JSON form, with the name already trimmed.
  EXPECT_EQ(entries[0].fields, json::to_value(bug));

  // Another letter case is another tag.
  ASSERT_TRUE(create_label(store(), kWorkspace, "bug", "#0f0"));
  ASSERT_TRUE(create_label(store(), kWorkspace, "Api", ""));
  // The names were created as Bug, bug, Api, so this also shows that the list is not in creation
  // order.
  EXPECT_EQ(label_names(), (std::vector<std::string>{"Api", "Bug", "bug"}));

  struct Case {
    const char* name;
    ErrorKind kind;
    const char* text;
  };
  // Names are trimmed before they are checked: a blank with a tab counts as empty, and " Bug"
  // clashes with the stored "Bug", which the message quotes without the space.
  const Case cases[] = {
      {"", ErrorKind::Invalid, "A tag needs a name."},
      {" \t", ErrorKind::Invalid, "A tag needs a name."},
      {" Bug", ErrorKind::Conflict, "There's already a tag called \"Bug\"."},
  };
  for (const Case& c : cases) {
    auto r = create_label(store(), kWorkspace, c.name, "#000");
    ASSERT_FALSE(r) << c.text;
    expect_error(r.error(), c.kind, c.text);
  }
  // Three tags were made and three calls refused, so three rows and three journal entries show
  // that a refusal writes neither.
  EXPECT_EQ(label_names().size(), 3u);
  EXPECT_EQ(query_integer("SELECT count(*) FROM sync_ops"), 3);
  // A workspace that is not stored is the engine's refusal, not a name clash.
  EXPECT_EQ(create_label(store(), "w9", "Bug", "").error().kind(), ErrorKind::Db);
}

TEST_F(LabelsTest, SettingATasksTagsReplacesThemAndJournalsTheListAsPassed) {
  insert_task("i1", 1);
  Label a = create_label(store(), kWorkspace, "A", "").value();
  Label b = create_label(store(), kWorkspace, "B", "").value();
  struct Case {
    std::vector<std::string> set;
    std::vector<std::string> stored;
  };
  // Each case replaces the tags left by the one before. Passing b then a shows that the journal
  // keeps the caller's order; passing a twice stores one row but journals two ids; an empty list
  // removes the tags and is still journalled. The expected rows use min and max because the order
  // of the generated ids is not known beforehand.
  const Case cases[] = {
      {{b.id, a.id}, {std::min(a.id, b.id), std::max(a.id, b.id)}},
      {{a.id, a.id}, {a.id}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(set_issue_labels(store(), "i1", c.set));
    EXPECT_EQ(tags_of("i1"), c.stored);
    json::Value want = json::Value::array();
    for (const std::string& id : c.set) want.push_back(id);
    // Comparing the whole object also proves that the entry has no field besides labelIds.
    EXPECT_EQ(last_fields("issues", "i1"), json::Value::object({{"labelIds", want}}));
  }
  EXPECT_EQ(test::journal_entries(store(), "issues", "i1").size(), 3u);
  // No history, no updated time.
  EXPECT_EQ(query_integer("SELECT count(*) FROM activities"), 0);
  EXPECT_EQ(query_integer("SELECT count(*) FROM issues WHERE updated_at = '2024-01-01 00:00:00+00:00'"), 1);
}

TEST_F(LabelsTest, AnUnknownTaskOrTagChangesNothing) {
  insert_task("i1", 1);
  Label a = create_label(store(), kWorkspace, "A", "").value();
  ASSERT_TRUE(set_issue_labels(store(), "i1", {a.id}));
  // Counted after the setup calls have written their own entries, so any later difference comes
  // from the refused calls.
  const std::int64_t entries = query_integer("SELECT count(*) FROM sync_ops");
  struct Case {
    const char* issue;
    std::vector<std::string> set;
    ErrorKind kind;
  };
  // Setting tags replaces the old ones, so the unknown tag must not cost the task the tag it
  // already has. The empty list on a missing task has no tag row to insert that could fail, so the
  // task's existence has to be noticed separately.
  const Case cases[] = {
      {"i1", {"l-nope"}, ErrorKind::NotFound},
      {"i9", {a.id}, ErrorKind::NotFound},
      {"i9", {}, ErrorKind::NotFound},
  };
  for (const Case& c : cases) {
    auto r = set_issue_labels(store(), c.issue, c.set);
    ASSERT_FALSE(r) << c.issue;
    EXPECT_EQ(r.error().kind(), c.kind) << c.issue;
  }
  EXPECT_EQ(tags_of("i1"), std::vector<std::string>{a.id});
  EXPECT_EQ(query_integer("SELECT count(*) FROM sync_ops"), entries);
}

TEST_F(LabelsTest, DeletingATagTakesItOffEveryTaskWithOneEntry) {
  insert_task("i1", 1);
  insert_task("i2", 2);
  Label a = create_label(store(), kWorkspace, "A", "").value();
  Label b = create_label(store(), kWorkspace, "B", "").value();
  ASSERT_TRUE(set_issue_labels(store(), "i1", {a.id, b.id}));
  ASSERT_TRUE(set_issue_labels(store(), "i2", {a.id}));
  const std::int64_t entries = query_integer("SELECT count(*) FROM sync_ops");

  ASSERT_TRUE(delete_label(store(), a.id));
  EXPECT_EQ(tags_of("i1"), std::vector<std::string>{b.id});
  EXPECT_TRUE(tags_of("i2").empty());
  // Two tasks carried the tag, yet the journal grows by one: the tag's own delete entry, with no
  // fields. No entry is written for the tasks that lose it.
  EXPECT_EQ(query_integer("SELECT count(*) FROM sync_ops"), entries + 1);
  auto deleted = test::journal_entries(store(), "labels", a.id);
  ASSERT_EQ(deleted.size(), 2u);
  EXPECT_EQ(deleted[1].op, "delete");
  EXPECT_EQ(deleted[1].fields, json::Value::object());

  // Deleting is not repeatable: the second call finds no tag and says so.
  auto missing = delete_label(store(), a.id);
  ASSERT_FALSE(missing);
  expect_error(missing.error(), ErrorKind::NotFound, "tag " + a.id);
}

TEST_F(LabelsTest, TheWorkspacesTagMapCoversArchivedTasksOnly) {
  insert_task("i1", 1);
  insert_task("i2", 2);
  insert_task("i3", 3);
  exec("UPDATE issues SET archived_at = '2024-02-01 00:00:00+00:00' WHERE id = 'i2'");
  Label a = create_label(store(), kWorkspace, "A", "").value();
  Label b = create_label(store(), kWorkspace, "B", "").value();
  ASSERT_TRUE(set_issue_labels(store(), "i1", {a.id, b.id}));
  ASSERT_TRUE(set_issue_labels(store(), "i2", {b.id}));
  // The map holds both the open i1 and the archived i2. A task without tags is absent as a key
  // instead of having an empty list.
  auto map = load_workspace_issue_labels(store(), kWorkspace).value();
  ASSERT_EQ(map.size(), 2u);  // i3 has no tags
  // Indexing a map adds a missing key, so the size is asserted before these lookups. The ids are
  // sorted here because their order within the map is not part of the check.
  std::sort(map["i1"].begin(), map["i1"].end());
  EXPECT_EQ(map["i1"], (std::vector<std::string>{std::min(a.id, b.id), std::max(a.id, b.id)}));
  EXPECT_EQ(map["i2"], std::vector<std::string>{b.id});
  EXPECT_TRUE(load_workspace_issue_labels(store(), "w9").value().empty());
}

class LinksTest : public LabelsTest {
 protected:
  // The board has to be set up before tasks can be put on it, so the base call comes first.
  void SetUp() override {
    LabelsTest::SetUp();
    insert_task("a", 1);
    insert_task("b", 2);
    insert_task("c", 3);
  }
  // "<other task> <kind> <in|out>" for each related task, sorted.
  std::vector<std::string> related(const std::string& id) {
    std::vector<std::string> out;
    auto relations = load_issue_relations(store(), id).value();
    for (const RelatedIssue& r : relations)
      out.push_back(r.issue.id + " " + std::string(json::word_of(r.kind)) + (r.inbound ? " in" : " out"));
    std::sort(out.begin(), out.end());
    return out;
  }
  // Builds the journal form of a task's outgoing links. JSON arrays compare in order, so the pairs
  // must be given in the order the journal is expected to have; an empty argument gives an empty
  // list, not a missing field.
  json::Value links(std::initializer_list<std::pair<const char*, const char*>> to_kind) {
    json::Value out = json::Value::array();
    for (auto [to, kind] : to_kind) out.push_back(json::Value::object({{"to", to}, {"kind", kind}}));
    return json::Value::object({{"links", out}});
  }
};

TEST_F(LinksTest, ALinkIsStoredOnceAndReadFromBothEnds) {
  IssueLink first = relate_issues(store(), "a", "b", RelationKind::Blocks).value();
  EXPECT_EQ(first.from_issue_id, "a");
  EXPECT_EQ(first.to_issue_id, "b");
  EXPECT_EQ(first.kind, RelationKind::Blocks);
  ASSERT_TRUE(relate_issues(store(), "a", "b", RelationKind::Blocks));  // again: one row, first time kept
  EXPECT_EQ(query_integer("SELECT count(*) FROM issue_relations"), 1);
  // The one stored time equals that of the first call, so the repeat did not overwrite it.
  EXPECT_EQ(texts("SELECT created_at FROM issue_relations"),
            std::vector<std::string>{stored_timestamp_text(first.created_at)});
  // The repeat adds no row but does add a journal entry, so two calls leave two entries.
  EXPECT_EQ(test::journal_entries(store(), "issues", "a").size(), 2u);

  EXPECT_EQ(related("a"), std::vector<std::string>{"b blocks out"});
  EXPECT_EQ(related("b"), std::vector<std::string>{"a blocks in"});
  EXPECT_TRUE(related("c").empty());

  // The reverse link is a second row; each task then lists the other twice.
  ASSERT_TRUE(relate_issues(store(), "b", "a", RelationKind::Blocks));
  EXPECT_EQ(related("a"), (std::vector<std::string>{"b blocks in", "b blocks out"}));
  EXPECT_EQ(related("b"), (std::vector<std::string>{"a blocks in", "a blocks out"}));

  // The whole outgoing set, by the other task's id and then kind.
  ASSERT_TRUE(relate_issues(store(), "a", "c", RelationKind::Relates));
  ASSERT_TRUE(relate_issues(store(), "a", "b", RelationKind::Duplicates));
  // The link to c was added before the second link to b, yet b's come first and are ordered by
  // kind. The link from b to a is absent, because a task's entry lists outgoing links only.
  EXPECT_EQ(last_fields("issues", "a"),
            links({{"b", "blocks"}, {"b", "duplicates"}, {"c", "relates"}}));
  EXPECT_EQ(query_integer("SELECT count(*) FROM activities"), 0);
  // All three tasks still have the time they were inserted with.
  EXPECT_EQ(query_integer("SELECT count(*) FROM issues WHERE updated_at = '2024-01-01 00:00:00+00:00'"), 3);
}

TEST_F(LinksTest, UnlinkingJournalsWhatRemains) {
  ASSERT_TRUE(relate_issues(store(), "a", "b", RelationKind::Blocks));
  ASSERT_TRUE(relate_issues(store(), "a", "c", RelationKind::Relates));
  // Removing a link journals the links still left, here the one to b. Removing the last one still
  // writes an entry, with an empty list, and the link disappears from b's side too.
  ASSERT_TRUE(unrelate_issues(store(), "a", "c", RelationKind::Relates));
  EXPECT_EQ(last_fields("issues", "a"), links({{"b", "blocks"}}));
  ASSERT_TRUE(unrelate_issues(store(), "a", "b", RelationKind::Blocks));
  EXPECT_EQ(last_fields("issues", "a"), links({}));
  EXPECT_TRUE(related("b").empty());
}

TEST_F(LinksTest, RefusalsChangeNothing) {
  ASSERT_TRUE(relate_issues(store(), "a", "b", RelationKind::Blocks));
  const std::int64_t entries = query_integer("SELECT count(*) FROM sync_ops");
  // Relating returns the link and unrelating only a status. Dropping the link's value lets both
  // fit the same table, with any error kept.
  auto status = [](const auto& r) -> Status {
    if (r) return {};
    return fail(r.error());
  };
  struct Case {
    const char* what;
    Status got;
    ErrorKind kind;
    std::string text;
  };
  // Kind and direction are part of a link's identity. With "a blocks b" stored, asking to remove a
  // relates link or the reverse one finds nothing, and the error names the source task. The calls
  // run while the table is built, so the counts after the loop cover all five.
  const Case cases[] = {
      {"itself", status(relate_issues(store(), "a", "a", RelationKind::Relates)), ErrorKind::Invalid,
       "A task cannot be related to itself."},
      {"unknown target", status(relate_issues(store(), "a", "z", RelationKind::Relates)), ErrorKind::NotFound,
       "task z"},
      {"unknown source", status(relate_issues(store(), "z", "a", RelationKind::Relates)), ErrorKind::NotFound,
       "task z"},
      {"wrong kind", unrelate_issues(store(), "a", "b", RelationKind::Relates), ErrorKind::NotFound, "link a"},
      {"reversed", unrelate_issues(store(), "b", "a", RelationKind::Blocks), ErrorKind::NotFound, "link b"},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.got) << c.what;
    expect_error(c.got.error(), c.kind, c.text);
  }
  EXPECT_EQ(query_integer("SELECT count(*) FROM issue_relations"), 1);
  EXPECT_EQ(query_integer("SELECT count(*) FROM sync_ops"), entries);
}

}  // namespace
}  // namespace wenlo
