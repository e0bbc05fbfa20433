/*
 * Checks the order of tasks inside a view. The table sorts five tasks by each key in both
 * directions through run_view_groups, so it sees the order a whole evaluation gives, and the last
 * test asks compare_view_tasks about single pairs of the same tasks. The central rule is that
 * direction reverses the key but not the tie-break: b and d, equal on every key but position, keep
 * ascending ids both ways.
 */
#include "core/views/view_order.hpp"

#include <gtest/gtest.h>

#include "core/views/view_groups.hpp"
#include "view_fixtures.hpp"

namespace wenlo {
namespace {

using namespace testing;

// Ids sorted with the view order of `spec`, through the whole evaluation.
std::vector<std::string> sorted(SortBy by, SortDirection direction, std::vector<Issue> tasks) {
  ViewInputs in;
  in.tasks = std::move(tasks);
  ViewSpec spec;
  spec.sort_by = by;
  spec.sort_direction = direction;
  // No grouping is set, so the tasks are expected together in the first group; at throws if there
  // is none.
  auto groups = run_view_groups(spec, std::move(in));
  return ids_of(groups.at(0).issues);
}

// Positions compare by bytes: "B", "a", "a0", "a1", "a10", which gives e, c, b, a, d.
std::vector<Issue> tasks_for_order() {
  auto a = task("a");
  a.position = "a1";
  a.priority = Priority::Low;
  a.due_date = at(kDay);
  a.estimate = 3;
  a.created_at = at(10);
  a.updated_at = at(10);
  a.title = "banana";
  auto b = task("b");
  b.position = "a0";
  b.priority = Priority::Urgent;
  b.estimate = -2;
  b.created_at = at(5);
  b.updated_at = at(30);
  b.title = "Apple";
  auto c = task("c");
  c.position = "a";
  c.priority = Priority::None;
  c.due_date = at(-kDay);
  // Same second as b and d but a larger second part, so the sort by creation has to look past
  // whole seconds to put c after them.
  c.created_at = Timestamp::from_parts(at(5).seconds(), 1);
  c.updated_at = at(20);
  c.title = "Ébène";
  auto d = task("d");  // ties b on every key but position
  d.position = "a10";
  d.priority = Priority::Urgent;
  d.estimate = -2;
  d.created_at = at(5);
  d.updated_at = at(30);
  d.title = "apple";
  auto e = task("e");  // undated, unestimated
  e.position = "B";
  e.created_at = at(40);
  e.updated_at = at(0);
  e.title = "apples";
  // Handed over in reverse id order, so b before d in a result comes from the tie-break and not
  // from the input order.
  return {e, d, c, b, a};
}

TEST(ViewOrder, EachKeyBothDirectionsIdTieNeverReversed) {
  constexpr auto up = SortDirection::Ascending;
  constexpr auto down = SortDirection::Descending;
  using Ids = std::vector<std::string>;
  // Ascending does not mean smallest value first for every key: Priority starts with urgent and
  // Updated with the latest time. Missing due dates and estimates come last when ascending and
  // first when descending, so DueDate down begins with b, d, e. Titles compare in lower case,
  // which makes "Apple" and "apple" a tie.
  const struct {
    SortBy by;
    SortDirection direction;
    Ids expected;
  } cases[] = {
      {SortBy::Manual, up, {"e", "c", "b", "a", "d"}},
      {SortBy::Manual, down, {"d", "a", "b", "c", "e"}},
      {SortBy::Priority, up, {"b", "d", "a", "c", "e"}},
      {SortBy::Priority, down, {"c", "e", "a", "b", "d"}},
      {SortBy::DueDate, up, {"c", "a", "b", "d", "e"}},
      {SortBy::DueDate, down, {"b", "d", "e", "a", "c"}},
      {SortBy::Created, up, {"b", "d", "c", "a", "e"}},
      {SortBy::Created, down, {"e", "a", "c", "b", "d"}},
      {SortBy::Updated, up, {"b", "d", "c", "a", "e"}},
      {SortBy::Updated, down, {"e", "a", "c", "b", "d"}},
      {SortBy::Title, up, {"b", "d", "e", "a", "c"}},
      {SortBy::Title, down, {"c", "a", "e", "b", "d"}},
      {SortBy::Estimate, up, {"b", "d", "a", "c", "e"}},
      {SortBy::Estimate, down, {"c", "e", "a", "b", "d"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sorted(c.by, c.direction, tasks_for_order()), c.expected)
        << json::Traits<SortBy>::words[static_cast<int>(c.by)] << " "
        << (c.direction == up ? "ascending" : "descending");
}

TEST(ViewOrder, CompareViewTasksAgreesWithTheSort) {
  // The list is reversed: index 0 is e, 1 is d, 2 is c, 3 is b and 4 is a.
  const auto tasks = tasks_for_order();
  ViewSpec spec;
  spec.sort_by = SortBy::Title;
  EXPECT_EQ(compare_view_tasks(spec, tasks[3], tasks[1]), std::strong_ordering::less);   // Apple, apple: by id
  EXPECT_EQ(compare_view_tasks(spec, tasks[2], tasks[4]), std::strong_ordering::greater);  // Ébène after banana
  EXPECT_EQ(compare_view_tasks(spec, tasks[0], tasks[0]), std::strong_ordering::equal);
  spec.sort_direction = SortDirection::Descending;
  EXPECT_EQ(compare_view_tasks(spec, tasks[3], tasks[1]), std::strong_ordering::less);  // the id tie stays
}

}  // namespace
}  // namespace wenlo
