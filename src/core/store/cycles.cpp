// Cycles: making a team's next iteration and putting a task into one. A new
// cycle never overlaps an open cycle of its team; spans that only touch do
// not overlap, so cycles can follow one another without a gap.
#include "core/base/try.hpp"
#include "core/messages/args.hpp"
#include "core/messages/results_planning.hpp"
#include "core/model/issue.hpp"
#include "core/model/planning.hpp"
#include "core/store/activities.hpp"
#include "core/store/issue_queries.hpp"
#include "core/store/journal.hpp"
#include "core/store/query.hpp"
#include "core/store/row_journal.hpp"
#include "core/store/row_mappers.hpp"
#include "core/store/store.hpp"
#include "core/util/random.hpp"

namespace wenlo {

namespace {

// The label activities show for a cycle; none for no cycle, and none when
// the cycle cannot be read, since a missing label never stops a change.
std::optional<std::string> cycle_label(sqlite::Connection& conn, const std::optional<std::string>& id) {
  if (!id) return std::nullopt;
  auto cycle = query_first(conn, "SELECT * FROM cycles WHERE id = ?1", row_to_cycle, *id);
  if (!cycle || !*cycle) return std::nullopt;
  return cycle_display_name(**cycle);
}

// The number of the first open cycle of the team that overlaps the span.
Result<std::optional<std::int64_t>> overlapping_cycle(sqlite::Connection& conn, const CreateCycleArgs& args) {
  return query_first(conn,
                     "SELECT number FROM cycles WHERE team_id = ?1 AND completed_at IS NULL "
                     "AND starts_at < ?3 AND ends_at > ?2 LIMIT 1",
                     integer_column, args.team_id, args.starts_at, args.ends_at);
}

Status refuse_other_team_cycle(sqlite::Connection& conn, std::string_view cycle_id, std::string_view team_id) {
  auto team = TRY(query_first(conn, "SELECT team_id FROM cycles WHERE id = ?1", text_column, cycle_id));
  if (!team) return fail(not_found_error("cycle", cycle_id));
  if (*team != team_id) return fail(invalid_error("That cycle belongs to a different team."));
  return {};
}

}  // namespace

Result<Cycle> Store::create_cycle(const CreateCycleArgs& args) const {
  if (!(args.starts_at < args.ends_at)) return fail(invalid_error("A cycle has to end after it starts."));
  return in_transaction(*this, [&](sqlite::Connection& conn) -> Result<Cycle> {
    if (auto overlap = TRY(overlapping_cycle(conn, args)))
      return fail(invalid_error("Those dates overlap cycle " + std::to_string(*overlap) +
                                ". Cycles run one after another."));
    auto number = TRY(query_first(conn, "SELECT COALESCE(MAX(number), 0) + 1 FROM cycles WHERE team_id = ?1",
                                  integer_column, args.team_id));
    Cycle c;
    c.id = new_uuid_v4();
    c.team_id = args.team_id;
    c.number = number.value_or(1);
    c.name = args.name;
    c.starts_at = args.starts_at;
    c.ends_at = args.ends_at;
    TRY(run_sql(conn,
                "INSERT INTO cycles (id, team_id, number, name, starts_at, ends_at, completed_at) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, NULL)",
                c.id, c.team_id, c.number, c.name, c.starts_at, c.ends_at));
    auto workspace_id = TRY(require_team_workspace(conn, c.team_id));
    TRY(record_insert_op(conn, workspace_id, c.id, c));
    return c;
  });
}

Result<Issue> Store::set_issue_cycle(std::string_view issue_id, std::string_view actor_id,
                                     std::optional<std::string_view> cycle_id) const {
  return in_transaction(*this, [&](sqlite::Connection& conn) -> Result<Issue> {
    auto before = TRY(query_issue_by_id(conn, issue_id));
    if (cycle_id) TRY(refuse_other_team_cycle(conn, *cycle_id, before.team_id));
    TRY(run_sql(conn, "UPDATE issues SET cycle_id = ?2, updated_at = ?3 WHERE id = ?1", issue_id, cycle_id, now()));
    auto after = TRY(query_issue_by_id(conn, issue_id));
    if (before.cycle_id == after.cycle_id) return after;
    activity::CycleChanged change{cycle_label(conn, before.cycle_id), cycle_label(conn, after.cycle_id)};
    TRY(record_activity(conn, via(), now(), issue_id, actor_id, change));
    TRY(journal_update(conn, after.workspace_id, "issues", issue_id, issue_to_json_value(before),
                       issue_to_json_value(after)));
    return after;
  });
}

}  // namespace wenlo
