// Seeded random specs over a few thousand tasks, checked against a plain
// evaluation written straight from the rules: linear scans, lower-casing
// everything, a comparator per key.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/json/text.hpp"
#include "core/util/unicode.hpp"
#include "core/views/view_groups.hpp"
#include "view_fixtures.hpp"

namespace wenlo {
namespace {

using namespace testing;

// T is deduced from both arguments, so the element type and the value type must be the same; words
// are therefore wrapped in std::string by callers. With optional elements, a null entry equals an
// unset field.
template <class T>
bool in(const std::vector<T>& list, const T& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Returns a pointer into inputs.columns, valid while that vector is unchanged, or null when no
// column has the id.
const WorkflowState* plain_column(const ViewInputs& inputs, const std::string& id) {
  for (const auto& c : inputs.columns)
    if (c.id == id) return &c;
  return nullptr;
}

// Returns a copy, which lets plain_place sort it without touching the inputs. A task without an
// entry has no tags.
std::vector<std::string> plain_tags(const ViewInputs& inputs, const Issue& t) {
  const auto found = inputs.labels_of_task.find(t.id);
  return found == inputs.labels_of_task.end() ? std::vector<std::string>{} : found->second;
}

// Judges one filter by itself. An empty list passes nothing, because the search in it fails.
bool plain_passes(const Filter& f, const ViewInputs& inputs, const Issue& t) {
  if (auto* x = std::get_if<filter::State>(&f)) return in(x->in, t.state_id);
  if (auto* x = std::get_if<filter::StateKind>(&f)) {
    const auto* c = plain_column(inputs, t.state_id);
    // A task in an unknown column fails here whatever the list holds. The word is looked up by the
    // enum's numeric value.
    return c && in(x->in, std::string(json::Traits<StateKind>::words[static_cast<int>(c->kind)]));
  }
  if (auto* x = std::get_if<filter::Assignee>(&f)) return in(x->in, t.assignee_id);
  if (auto* x = std::get_if<filter::Creator>(&f)) return in(x->in, t.creator_id);
  if (auto* x = std::get_if<filter::Priority>(&f))
    return in(x->in, std::string(json::Traits<Priority>::words[static_cast<int>(t.priority)]));
  if (auto* x = std::get_if<filter::Label>(&f)) {
    for (const auto& tag : plain_tags(inputs, t))
      if (in(x->in, tag)) return true;
    return false;
  }
  if (auto* x = std::get_if<filter::Project>(&f)) return in(x->in, t.project_id);
  if (auto* x = std::get_if<filter::Cycle>(&f)) return in(x->in, t.cycle_id);
  if (auto* x = std::get_if<filter::Milestone>(&f)) return in(x->in, t.milestone_id);
  if (auto* x = std::get_if<filter::Team>(&f)) return in(x->in, t.team_id);
  if (auto* x = std::get_if<filter::Text>(&f)) {
    // Trimmed and lower-cased first, so " LOGIN " searches for "login" and a query of only spaces
    // passes every task. Title and description are searched separately, so a match cannot run from
    // one into the other.
    const auto q = to_lower(trim_white_space(x->query));
    return q.empty() || to_lower(t.title).find(q) != std::string::npos ||
           to_lower(t.description).find(q) != std::string::npos;
  }
  // An undated task fails both due filters, and so does one due exactly at the limit.
  if (auto* x = std::get_if<filter::DueBefore>(&f)) return t.due_date && *t.due_date < x->date;
  if (auto* x = std::get_if<filter::DueAfter>(&f)) return t.due_date && *t.due_date > x->date;
  // Works both ways: with value false it keeps just the tasks without a parent.
  if (auto* x = std::get_if<filter::HasParent>(&f)) return t.parent_id.has_value() == x->value;
  // Archived passes here because plain_shown settles it over the whole filter list.
  return true;
}

bool plain_shown(const ViewSpec& spec, const ViewInputs& inputs, const Issue& t) {
  // Found in a pass of its own, since an Archived filter can stand anywhere in the list. One with
  // true is enough, even beside another with false.
  bool archived_ok = false;
  for (const auto& f : spec.filters)
    if (auto* a = std::get_if<filter::Archived>(&f); a && a->value) archived_ok = true;
  if (t.archived_at && !archived_ok) return false;
  for (const auto& f : spec.filters)
    if (!plain_passes(f, inputs, t)) return false;
  return true;
}

// Uses nothing but the less-than operator, so it serves strings, numbers, times, enums and bools
// alike.
int sign(auto a, auto b) { return a < b ? -1 : b < a ? 1 : 0; }

// Missing values after the present ones.
template <class T>
int missing_last(const std::optional<T>& a, const std::optional<T>& b) {
  if (a && b) return sign(*a, *b);
  // A present value gives false, which is less than true: present against missing is -1, and two
  // missing values tie at 0.
  return sign(!a, !b);
}

// Compares by the key in its ascending sense; 0 means a tie that the caller breaks by id. The
// caller negates the result for descending order, which also moves missing values to the front.
int plain_primary(SortBy by, const Issue& a, const Issue& b) {
  switch (by) {
    case SortBy::Manual:
      // The id is part of the manual key itself, so descending order reverses it too: two tasks at
      // the same position then come with the larger id first.
      return a.position != b.position ? sign(a.position, b.position) : sign(a.id, b.id);
    case SortBy::Priority:
      // Operands are swapped because urgent has the largest value, 4, and has to come first.
      return sign(b.priority, a.priority);
    case SortBy::DueDate:
      return missing_last(a.due_date, b.due_date);
    case SortBy::Created:
      return sign(a.created_at, b.created_at);
    case SortBy::Updated:
      // Swapped as well, so ascending starts with the most recent update.
      return sign(b.updated_at, a.updated_at);
    case SortBy::Title:
      return sign(to_lower(a.title), to_lower(b.title));
    case SortBy::Estimate:
      return missing_last(a.estimate, b.estimate);
  }
  return 0;
}

// A group with its sort rank. Rank is compared first, the label settles equal ranks, and the rank
// is dropped from the final result.
struct PlainGroup {
  ViewGroup group;
  std::uint32_t rank;
};

// Works out the group a task belongs to, still without tasks in it; plain_view either merges it
// into a group with the same key or adds it.
PlainGroup plain_place(const ViewSpec& spec, const ViewInputs& inputs, const Issue& t) {
  // Both tables are indexed by the numeric priority, from 0 for none to 4 for urgent, so their
  // order must follow the enum.
  static const char* plain_words[] = {"Not set", "Whenever", "Normal", "Important", "Urgent"};
  static const char* standard_words[] = {"No priority", "Low", "Medium", "High", "Urgent"};
  // The id doubles as key and label. none_rank places the group for missing values: 0 lets its
  // label compete with the ids, kLastRank puts it at the end.
  auto by_id = [](const std::optional<std::string>& id, const char* none, std::uint32_t none_rank) {
    return id ? PlainGroup{{.key = *id, .label = *id}, 0} : PlainGroup{{.label = none}, none_rank};
  };
  switch (spec.group_by) {
    case GroupBy::None:
      return {{}, 0};
    case GroupBy::State:
      // The column's index is its rank, so groups follow column order and not their names.
      for (std::uint32_t i = 0; i < inputs.columns.size(); ++i) {
        const auto& c = inputs.columns[i];
        if (c.id == t.state_id) return {{.key = c.id, .label = c.name, .color = c.color, .state_kind = c.kind}, i};
      }
      return {{.label = "Unknown status"}, kLastRank};
    case GroupBy::Assignee:
      return by_id(t.assignee_id, "Nobody", 0);
    case GroupBy::Priority: {
      // The rank is 4 minus this value: urgent gets 0 and comes first, none gets 4.
      const int p = static_cast<int>(t.priority);
      return {{.key = std::string(json::Traits<Priority>::words[p]),
               .label = inputs.standard_wording ? standard_words[p] : plain_words[p]},
              static_cast<std::uint32_t>(4 - p)};
    }
    case GroupBy::Label: {
      auto tags = plain_tags(inputs, t);
      // The smallest tag id alone decides. With l6 and l2 the task goes to l2; with nothing but
      // l6, which is not among the labels, it goes to "No tags".
      std::sort(tags.begin(), tags.end());
      if (!tags.empty())
        for (const auto& l : inputs.labels)
          if (l.id == tags[0]) return {{.key = l.id, .label = l.name, .color = l.color}, 0};
      return {{.label = "No tags"}, kLastRank};
    }
    case GroupBy::Project:
      return by_id(t.project_id, "No project", kLastRank);
    case GroupBy::Cycle:
      return by_id(t.cycle_id, "Not scheduled", kLastRank);
    case GroupBy::Milestone:
      return by_id(t.milestone_id, "No milestone", kLastRank);
    case GroupBy::DueDate: {
      if (!t.due_date) return {{.key = "No date", .label = "No date"}, 5};
      // Turns a time into a day number, so subtracting two of them counts dates. A task due at
      // 23:50 is one day overdue ten minutes later, at midnight.
      const auto day = [](Timestamp x) { return days_from_civil(x.date().year, x.date().month, x.date().day); };
      const auto d = day(*t.due_date) - day(inputs.now);
      // A difference of 7 is still "This week" and 8 is "Later". The rank below repeats the same
      // limits, so the two lines must change together.
      const char* label = d < 0 ? "Overdue" : d == 0 ? "Today" : d == 1 ? "Tomorrow" : d <= 7 ? "This week" : "Later";
      const std::uint32_t rank = d < 0 ? 0 : d == 0 ? 1 : d == 1 ? 2 : d <= 7 ? 3 : 4;
      return {{.key = label, .label = label}, rank};
    }
  }
  return {{}, 0};
}

// Filters, sorts, groups and then orders the groups. Sorting comes before grouping, so tasks
// appended one by one are already in order within their group.
std::vector<ViewGroup> plain_view(const ViewSpec& spec, const ViewInputs& inputs) {
  std::vector<Issue> kept;
  for (const auto& t : inputs.tasks)
    if (plain_shown(spec, inputs, t)) kept.push_back(t);
  std::stable_sort(kept.begin(), kept.end(), [&](const Issue& a, const Issue& b) {
    int order = plain_primary(spec.sort_by, a, b);
    // Negated before the id is looked at, so ties keep ascending ids in both directions. Tasks
    // with the same id keep their input order through the stable sort.
    if (spec.sort_direction == SortDirection::Descending) order = -order;
    return order != 0 ? order < 0 : a.id < b.id;
  });
  std::vector<PlainGroup> groups;
  // Returns the group with the same key, or appends the new one; null keys count as equal. The
  // reference points into the vector and may dangle after the next add, so callers use it at once.
  auto add = [&](PlainGroup placed) -> ViewGroup& {
    for (auto& g : groups)
      if (g.group.key == placed.group.key) return g.group;
    groups.push_back(std::move(placed));
    return groups.back().group;
  };
  // Makes sure the single group exists even when no task passes the filters.
  if (spec.group_by == GroupBy::None) add({{}, 0});
  for (const auto& t : kept) add(plain_place(spec, inputs, t)).issues.push_back(t);
  // Columns that already have tasks are found by key and left alone; the others are added with no
  // tasks. Their place comes from the sort below, not from being added late.
  if (spec.group_by == GroupBy::State && spec.show_empty_groups)
    for (std::uint32_t i = 0; i < inputs.columns.size(); ++i) {
      const auto& c = inputs.columns[i];
      add({{.key = c.id, .label = c.name, .color = c.color, .state_kind = c.kind}, i});
    }
  // Two labels can share a name and then tie on both rank and label. The stable sort keeps such
  // groups in order of first appearance, that is, by their first task in view order.
  std::stable_sort(groups.begin(), groups.end(), [](const PlainGroup& a, const PlainGroup& b) {
    return a.rank != b.rank ? a.rank < b.rank : a.group.label < b.group.label;
  });
  std::vector<ViewGroup> out;
  for (auto& g : groups) out.push_back(std::move(g.group));
  return out;
}

// Makes random inputs and specs from one generator, so a seed repeats a case only while the calls
// and draws stay in the same order. One extra draw changes everything after it. The standard does
// not fix the distributions' algorithms, so another standard library may give other cases for the
// same seed.
class RandomBoard {
 public:
  explicit RandomBoard(unsigned seed) : rng_(seed) {}

  template <class T>
  const T& pick(const std::vector<T>& from) {
    // The list must not be empty: size() - 1 would wrap around to a huge index.
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng_)];
  }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
  int number(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  // Null about three times in ten, otherwise one of the given values.
  std::optional<std::string> maybe(const std::vector<std::string>& from) {
    return chance(0.3) ? std::nullopt : std::optional<std::string>(pick(from));
  }

  ViewInputs inputs(int count) {
    ViewInputs in;
    const StateKind kinds[] = {StateKind::Backlog, StateKind::Unstarted, StateKind::Started, StateKind::Completed,
                               StateKind::Canceled};
    // Names are drawn with repeats, so several columns or labels may carry the same name and
    // differ only by id.
    for (int i = 0; i < 5; ++i) in.columns.push_back(column("c" + std::to_string(i), pick(names_), kinds[i]));
    for (int i = 0; i < 6; ++i) in.labels.push_back(tag("l" + std::to_string(i), pick(names_)));
    in.now = at(number(-kDay, kDay));
    in.standard_wording = chance(0.5);
    for (int i = 0; i < count; ++i) {
      // Ids are drawn from 100000 values and can repeat among thousands of tasks. The column may
      // be "lost", which does not exist.
      auto t = task("i" + std::to_string(number(0, 99999)), pick(column_ids_));
      t.title = pick(words_) + " " + pick(words_);
      t.description = pick(words_) + " " + pick(words_) + " " + pick(words_);
      t.priority = static_cast<Priority>(number(0, 4));
      if (chance(0.7)) t.estimate = number(-2, 8);
      t.assignee_id = maybe(people_);
      t.creator_id = pick(people_);
      if (chance(0.2)) t.parent_id = "i1";
      t.project_id = maybe(ids_);
      t.cycle_id = maybe(ids_);
      t.milestone_id = maybe(ids_);
      t.team_id = chance(0.9) ? "t1" : "t2";
      // Integer division cuts to whole ten minutes toward zero: 1234 becomes 1200 and -1234
      // becomes -1200. Midnights lie on that grid, so due dates can fall exactly on a date
      // boundary, and ten days each way reach past both ends of the buckets.
      if (chance(0.7)) t.due_date = at(number(-10 * kDay, 10 * kDay) / 600 * 600);
      t.position = pick(positions_);
      // Just 21 different times, so thousands of tasks tie often and the id order is tested.
      t.created_at = at(number(0, 20) * 60);
      t.updated_at = at(number(0, 20) * 60);
      if (chance(0.1)) t.archived_at = at(0);
      std::vector<std::string> tags;
      for (int n = number(0, 3); n > 0; --n) tags.push_back(pick(tag_ids_));
      // Tags belong to an id, not to a task object: if an id repeats, the tasks share one entry
      // and the latest non-empty list replaces the earlier one.
      if (!tags.empty()) in.labels_of_task[t.id] = tags;
      in.tasks.push_back(std::move(t));
    }
    return in;
  }

  Filter filter() {
    // Draws zero to three values with possible repeats, so empty lists and duplicates both occur.
    auto some = [&](const std::vector<std::string>& from) {
      std::vector<std::string> out;
      for (int n = number(0, 3); n > 0; --n) out.push_back(pick(from));
      return out;
    };
    auto some_or_none = [&](const std::vector<std::string>& from) {
      std::vector<std::optional<std::string>> out;
      for (int n = number(0, 3); n > 0; --n) out.push_back(maybe(from));
      return out;
    };
    // The upper bound must match the cases: 14 is the default branch, Archived.
    switch (number(0, 14)) {
      case 0: return filter::State{some(column_ids_)};
      // "Started" with a capital is no kind's word and must match nothing; "URGENT" does the same
      // for priority.
      case 1: return filter::StateKind{some({"backlog", "started", "completed", "Started", "unstarted"})};
      case 2: return filter::Assignee{some_or_none(people_)};
      case 3: return filter::Creator{some(people_)};
      case 4: return filter::Priority{some({"none", "low", "medium", "high", "urgent", "URGENT"})};
      case 5: return filter::Label{some(tag_ids_)};
      case 6: return filter::Project{some_or_none(ids_)};
      case 7: return filter::Cycle{some_or_none(ids_)};
      case 8: return filter::Milestone{some_or_none(ids_)};
      case 9: return filter::Team{some({"t1", "t2"})};
      case 10: return filter::Text{pick(queries_)};
      // Multiplied before halving, so limits fall on exact half days around at(0): noon or
      // midnight, from -2.5 to 2.5 days.
      case 11: return filter::DueBefore{at(number(-5, 5) * kDay / 2)};
      case 12: return filter::DueAfter{at(number(-5, 5) * kDay / 2)};
      case 13: return filter::HasParent{chance(0.5)};
      default: return filter::Archived{chance(0.5)};
    }
  }

  ViewSpec spec() {
    ViewSpec s;
    // The ranges of this draw and the next must cover the enums exactly, nine groupings and seven
    // sort keys, since the casts check nothing.
    s.group_by = static_cast<GroupBy>(number(0, 8));
    s.sort_by = static_cast<SortBy>(number(0, 6));
    s.sort_direction = chance(0.5) ? SortDirection::Ascending : SortDirection::Descending;
    s.show_empty_groups = chance(0.5);
    for (int n = number(0, 3); n > 0; --n) s.filters.push_back(filter());
    return s;
  }

 private:
  std::mt19937 rng_;
  std::vector<std::string> names_{"Todo", "todo", "Done", "Ärger", "b", "ab", "a"};
  std::vector<std::string> column_ids_{"c0", "c1", "c2", "c3", "c4", "lost"};
  // l6 has no label built for it in inputs, so tags with an unknown id occur.
  std::vector<std::string> tag_ids_{"l0", "l1", "l2", "l3", "l4", "l5", "l6"};
  // Mixed case and lengths exercise byte order: "U3", "u1", "u10", "u2".
  std::vector<std::string> people_{"u1", "u2", "U3", "u10"};
  std::vector<std::string> ids_{"p1", "p2", "P3"};
  std::vector<std::string> positions_{"a", "a0", "a0V", "Zz", "b", "a1"};
  std::vector<std::string> words_{"login", "LOGIN", "Straße", "ÉCOLE", "école", "crash", "Crash", "İzmir", "ok"};
  // "sh ok" can match only across the space between two words, as in "crash ok". The i with a
  // combining dot is what İ lower-cases to, so it finds "İzmir".
  std::vector<std::string> queries_{"", "  ", "login", " LOGIN ", "strasse", "straße", "école", "i̇z", "sh ok", "zz"};
};

// Twenty seeds with five specs each make 100 comparisons, each over the same 3000 tasks for both
// evaluations.
TEST(ViewRandom, AgreesWithAPlainEvaluation) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    RandomBoard board(seed);
    const auto in = board.inputs(3000);
    for (int round = 0; round < 5; ++round) {
      const auto spec = board.spec();
      const auto expected = plain_view(spec, in);
      const auto actual = run_view_groups(spec, in);
      // Equal lines also mean equally many groups, which the loop below needs before it indexes
      // expected. It then compares the two fields that describe leaves out.
      ASSERT_EQ(describe(actual), describe(expected)) << "seed " << seed << " spec " << json::to_text(spec);
      for (std::size_t g = 0; g < actual.size(); ++g) {
        ASSERT_EQ(actual[g].color, expected[g].color) << "seed " << seed;
        ASSERT_EQ(actual[g].state_kind, expected[g].state_kind) << "seed " << seed;
      }
    }
  }
}

}  // namespace
}  // namespace wenlo
