// The patch field table: every field of a patch, set alone, is written. A
// field the table left out would be dropped when it is the only change.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/base/timestamp.hpp"
#include "core/model/issue_changes.hpp"
#include "core/records/issue_edit.hpp"
#include "core/store/task_fixture.hpp"

namespace wenlo::test {
namespace {

// How a test sets one field, and what the task read back must show.
struct PatchCase {
  // Must equal the key of an entry in kIssuePatchFields, as the test finds its case by this text.
  std::string_view key;
  std::function<void(IssuePatch&)> set;
  // Receives the task as loaded again from the store, so it checks what was stored and not what
  // the update returned.
  std::function<void(const Issue&)> written;
};

class IssuePatchTest : public TaskFixture {
 protected:
  void SetUp() override {
    TaskFixture::SetUp();
    // The projectId case needs an existing project to point to.
    exec("INSERT INTO projects (id, workspace_id, name, status, position, created_at, updated_at) VALUES "
         "('p1', 'w1', 'Launch', 'planned', 'a0', '2030-01-01 00:00:00+00:00', '2030-01-01 00:00:00+00:00')");
    parent = file("The parent");
    task = file("The task");
  }

  // One case per field of the table, in the table's order.
  std::vector<PatchCase> cases() const {
    // The day and the parent's id are copied into locals so that the [=] lambdas hold their own
    // values and do not reach back into the fixture through this.
    const Timestamp day = parse_timestamp("2030-05-01T00:00:00Z").value();
    const std::string parent_id = parent.id;
    return {
        {"title", [](IssuePatch& p) { p.title = "Renamed"; },
         [](const Issue& i) { EXPECT_EQ(i.title, "Renamed"); }},
        {"description", [](IssuePatch& p) { p.description = "New words"; },
         [](const Issue& i) { EXPECT_EQ(i.description, "New words"); }},
        {"priority", [](IssuePatch& p) { p.priority = Priority::Urgent; },
         [](const Issue& i) { EXPECT_EQ(i.priority, Priority::Urgent); }},
        {"assigneeId", [](IssuePatch& p) { p.assignee_id = json::Patch<std::string>::set(kBen); },
         [](const Issue& i) { EXPECT_EQ(i.assignee_id, kBen); }},
        {"parentId", [=](IssuePatch& p) { p.parent_id = json::Patch<std::string>::set(parent_id); },
         [=](const Issue& i) { EXPECT_EQ(i.parent_id, parent_id); }},
        {"projectId", [](IssuePatch& p) { p.project_id = json::Patch<std::string>::set("p1"); },
         [](const Issue& i) { EXPECT_EQ(i.project_id, "p1"); }},
        {"estimate", [](IssuePatch& p) { p.estimate = json::Patch<std::int64_t>::set(5); },
         [](const Issue& i) { EXPECT_EQ(i.estimate, 5); }},
        {"startDate", [=](IssuePatch& p) { p.start_date = json::Patch<Timestamp>::set(day); },
         [=](const Issue& i) { EXPECT_EQ(i.start_date, day); }},
        {"dueDate", [=](IssuePatch& p) { p.due_date = json::Patch<Timestamp>::set(day); },
         [=](const Issue& i) { EXPECT_EQ(i.due_date, day); }},
        {"archived", [](IssuePatch& p) { p.archived = true; },
         [](const Issue& i) { EXPECT_TRUE(i.archived_at.has_value()); }},
        {"stateId", [](IssuePatch& p) { p.state_id = kDoing; },
         [](const Issue& i) { EXPECT_EQ(i.state_id, kDoing); }},
    };
  }

  Issue parent;
  Issue task;
};

// Walks the field table at run time and applies each case to the same task in turn, so earlier
// changes stay in place while each case checks just its own field.
TEST_F(IssuePatchTest, EveryFieldSetAloneIsWritten) {
  const auto all = cases();
  std::size_t fields = 0;
  // The lambda is generic because each table entry points to a member of a different type. A
  // failed ASSERT inside leaves only this call, so the remaining fields are still checked.
  auto check = [&](const auto& field) {
    ++fields;
    SCOPED_TRACE(std::string(field.key));
    // A field added to the table without a case ends up at all.end() and fails here by name.
    auto c = std::find_if(all.begin(), all.end(), [&](const PatchCase& pc) { return pc.key == field.key; });
    ASSERT_NE(c, all.end()) << "no case for this field";
    IssuePatch patch;
    c->set(patch);
    // Reads the patch through the table's member pointer. A case that filled in a different member
    // would otherwise pass without testing the field it is named after.
    ASSERT_TRUE(patch_given(patch.*field.member)) << "the case sets another member than the table's";
    EXPECT_FALSE(patch.empty());
    auto after = update_issue(store(), task.id, kAna, patch);
    ASSERT_TRUE(after) << after.error().display();
    c->written(load(task.id));
  };
  // Unpacks the tuple and calls check once per entry, from left to right.
  std::apply([&](const auto&... field) { (check(field), ...); }, kIssuePatchFields);
  // Catches the opposite gap to the lookup: with eleven cases and a table of ten fields, one case
  // would never have run.
  EXPECT_EQ(fields, all.size());
  EXPECT_TRUE(IssuePatch{}.empty());
}

}  // namespace
}  // namespace wenlo::test
