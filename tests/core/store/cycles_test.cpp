// Making a team's cycles and putting tasks into them.
#include <gtest/gtest.h>

#include "core/messages/args.hpp"
#include "core/model/planning.hpp"
#include "core/store/task_fixture.hpp"

namespace wenlo {
namespace {

class CyclesTest : public test::TaskFixture {
 protected:
  static Timestamp day(std::int64_t n) { return Timestamp::from_parts(1'717'200'000 + n * 86'400, 0); }

  Result<Cycle> create(std::int64_t from, std::int64_t to, const std::string& team = kTeam) {
    CreateCycleArgs args;
    args.team_id = team;
    args.starts_at = day(from);
    args.ends_at = day(to);
    return store().create_cycle(args);
  }
  Cycle created(std::int64_t from, std::int64_t to, const std::string& team = kTeam) {
    auto c = create(from, to, team);
    EXPECT_TRUE(c) << c.error().display();
    return c.value_or(Cycle{});
  }
};

TEST_F(CyclesTest, CyclesAreNumberedPerTeamAndJournalled) {
  add_second_team();
  Cycle first = created(0, 14);
  Cycle second = created(14, 28);  // touching the first is no overlap
  Cycle other = created(0, 14, "t2");
  EXPECT_EQ(first.number, 1);
  EXPECT_EQ(second.number, 2);
  EXPECT_EQ(other.number, 1);
  EXPECT_EQ(first.name, std::nullopt);
  auto entries = journal("cycles", first.id);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].op, "insert");
  EXPECT_EQ(entries[0].fields["number"], 1);
}

TEST_F(CyclesTest, RefusesSpansThatDoNotEndAfterTheyStartOrOverlapAnOpenCycle) {
  created(0, 14);
  Cycle finished = created(14, 28);
  exec("UPDATE cycles SET completed_at = starts_at WHERE id = '" + finished.id + "'");
  struct Case {
    std::int64_t from, to;
    const char* message;  // nullptr: accepted
  } cases[] = {
      {30, 30, "A cycle has to end after it starts."},
      {31, 30, "A cycle has to end after it starts."},
      {13, 20, "Those dates overlap cycle 1. Cycles run one after another."},
      {-5, 1, "Those dates overlap cycle 1. Cycles run one after another."},
      {16, 20, nullptr},  // over the finished cycle only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    auto made = create(c.from, c.to);
    if (!c.message) {
      EXPECT_TRUE(made) << made.error().display();
      continue;
    }
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().display(), c.message);
  }
  EXPECT_EQ(query_integer("SELECT count(*) FROM cycles"), 3);
}

TEST_F(CyclesTest, PuttingATaskInACycleRecordsTheChangeOnlyWhenItChanged) {
  Cycle cycle = created(0, 14);
  Issue task = file("Plan the launch");
  auto in = store().set_issue_cycle(task.id, kBen, cycle.id);
  ASSERT_TRUE(in) << in.error().display();
  EXPECT_EQ(in->cycle_id, cycle.id);
  auto again = store().set_issue_cycle(task.id, kBen, cycle.id);
  ASSERT_TRUE(again);
  auto out = store().set_issue_cycle(task.id, kBen, std::nullopt);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->cycle_id, std::nullopt);

  EXPECT_EQ(history(task.id), (std::vector<std::string>{R"({"kind":"created"})",
                                                         R"({"kind":"cycleChanged","from":null,"to":"Cycle 1"})",
                                                         R"({"kind":"cycleChanged","from":"Cycle 1","to":null})"}));
  auto entries = journal("issues", task.id);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1].fields, json::parse(R"({"cycleId":")" + cycle.id + R"("})").value());
  EXPECT_EQ(entries[2].fields, json::parse(R"({"cycleId":null})").value());
}

TEST_F(CyclesTest, ATaskGoesOnlyIntoACycleOfItsOwnTeam) {
  add_second_team();
  Cycle theirs = created(0, 14, "t2");
  Issue task = file("Plan the launch");
  auto other = store().set_issue_cycle(task.id, kAna, theirs.id);
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().display(), "That cycle belongs to a different team.");
  auto missing = store().set_issue_cycle(task.id, kAna, "c-none");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "cycle not found");
  auto no_task = store().set_issue_cycle("i-none", kAna, std::nullopt);
  ASSERT_FALSE(no_task);
  EXPECT_EQ(no_task.error().display(), "task not found");
  EXPECT_EQ(load(task.id).cycle_id, std::nullopt);
}

}  // namespace
}  // namespace wenlo
