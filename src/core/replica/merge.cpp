#include "core/replica/merge.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

#include "core/base/try.hpp"
#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "core/log/log.hpp"
#include "core/sqlite/transaction.hpp"
#include "core/store/query.hpp"
#include "core/store/stored_time.hpp"
#include "core/replica/remote_sets.hpp"
#include "core/replica/column_heirs.hpp"
#include "core/replica/attachment_rules.hpp"
#include "core/replica/column_values.hpp"
#include "core/replica/journal.hpp"
#include "core/replica/unique_claims.hpp"
#include "core/util/base64.hpp"

namespace wenlo {

namespace {

constexpr std::string_view kDescriptionUpdate = "descriptionUpdate";
constexpr std::string_view kLinks = "links";

void warn_kept_local(std::string_view entity, std::string_view id, std::string_view field, std::string_view error) {
  log::warn(log::target::kStore, "a change from elsewhere clashes with a row here; kept this replica's value",
            {{"entity", entity}, {"id", id}, {"field", field}, {"error", error}});
}

// Everything a row's merge weighs: the winning values and every description update.
struct RowChanges {
  FieldWinners winners;
  std::vector<TextBytes> descriptions;
  // When the column a task's winning column value named went (its tasks moved on).
  std::optional<Hlc> column_gone_at;
  std::string workspace_id;  // of the pulled changes, for what this replica journals in answer
  // Pulled fields naming rows not here yet, which wait on their own.
  std::vector<FieldOp> waiting_fields;

  void wait_alone(std::string_view field, const FieldWinner& w) {
    if (w.pulled) waiting_fields.push_back(FieldOp{std::string(field), w.value, w.at});
  }

  void add(const FieldOp& op, const Hlc& at, bool pulled) {
    if (op.field == kDescriptionUpdate) {
      if (op.value->is_string())
        if (auto bytes = base64_decode(op.value->get_ref<const std::string&>())) descriptions.push_back(std::move(*bytes));
      return;
    }
    weigh_field_op(winners, op, at, pulled);
  }
};

Result<RowChanges> gather_row_changes(sqlite::Connection& conn, std::string_view table, std::string_view id,
                                      std::span<const SyncOp> ops) {
  RowChanges changes;
  changes.workspace_id = ops.front().workspace_id;
  for (const SyncOp& op : ops)
    for (const FieldOp& f : op.fields) changes.add(f, f.at, true);
  // Local entries older than every pulled field cannot outweigh any of them,
  // and fields only the journal holds are already here as it left them. A
  // field a snapshot re-sent is older than its change.
  Hlc oldest = std::ranges::min_element(ops, {}, &SyncOp::at)->at;
  for (const SyncOp& op : ops)
    for (const FieldOp& f : op.fields)
      if (f.at < oldest) oldest = f.at;
  auto entries = TRY(query_all(conn,
                               "SELECT payload, hlc_wall, hlc_counter, device_id FROM sync_ops "
                               "WHERE entity = ?1 AND entity_id = ?2 AND hlc_wall >= ?3",
                               row_to_journal_entry, table, id, oldest.wall));
  for (const auto& [payload, at] : entries) {
    if (at < oldest) continue;
    auto fields = json::from_text<std::vector<FieldOp>>(payload);
    if (!fields) continue;  // an unreadable entry weighs nothing
    for (const FieldOp& f : *fields)
      // A field carries the clock it held when a snapshot re-sent it.
      if (f.field == kDescriptionUpdate || changes.winners.contains(f.field))
        changes.add(f, f.at.device.empty() ? at : f.at, false);
  }
  // A value taken from elsewhere earlier stays until a newer one comes.
  auto kept = TRY(query_all(conn,
                            "SELECT field, hlc_wall, hlc_counter, device_id FROM sync_field_clocks "
                            "WHERE entity = ?1 AND entity_id = ?2",
                            row_to_field_clock, table, id));
  for (const auto& [field, at] : kept) {
    auto it = changes.winners.find(field);
    if (it != changes.winners.end() && !(at < it->second.at)) changes.winners.erase(it);
  }
  return changes;
}

// Whether the row was here once: written from elsewhere, or journalled here.
Result<bool> was_here_before(sqlite::Connection& conn, std::string_view table, std::string_view id) {
  auto pulled = TRY(query_first(conn, "SELECT 1 FROM sync_field_clocks WHERE entity = ?1 AND entity_id = ?2 LIMIT 1",
                                integer_column, table, id));
  if (pulled) return true;
  auto local = TRY(query_first(conn, "SELECT 1 FROM sync_ops WHERE entity = ?1 AND entity_id = ?2 LIMIT 1",
                               integer_column, table, id));
  return local.has_value();
}

const EntityRef* find_reference(const EntitySpec& spec, std::string_view key) {
  auto it = std::ranges::find(spec.references, key, &EntityRef::key);
  return it == spec.references.end() ? nullptr : &*it;
}

// What a reference's winning value allows.
enum class RefUse : std::uint8_t {
  Value,  // written as it is
  Empty,  // its row was deleted: the reference is emptied, as the schema does
  Skip,   // its row was deleted and nothing may replace it: the stored value stays
  Wait,   // its row has not arrived yet
  Alone,  // its row has not arrived yet, and the rest of this row need not wait for it
  Gone,   // its row was deleted and this row goes with it
};

struct RefWeight {
  RefUse use = RefUse::Value;
  // A task's column that went: the value now names the column its tasks
  // went to, and this is when they did.
  std::optional<Hlc> column_gone_at;
};

// `team_id` is a task's team, where a column that went must be replaced.
Result<RefWeight> weigh_reference(sqlite::Connection& conn, const EntitySpec& spec, std::string_view key,
                                  json::Value& value, std::string_view team_id) {
  const EntityRef* ref = find_reference(spec, key);
  if (!ref) return RefWeight{};
  if (!value.is_string()) return RefWeight{ref->required ? RefUse::Wait : RefUse::Value};
  const std::string id = value.get<std::string>();
  switch (TRY(row_presence(conn, ref->table, id))) {
    case RowPresence::Here: return RefWeight{};
    case RowPresence::NotYet: return RefWeight{ref->required ? RefUse::Wait : RefUse::Alone};
    case RowPresence::Deleted: break;
  }
  if (ref->table == "workflow_states" && !team_id.empty()) {
    auto heir = TRY(column_heir(conn, id, team_id));
    if (!heir) return RefWeight{RefUse::Wait};
    value = *heir;
    return RefWeight{RefUse::Value, TRY(column_deleted_at(conn, id))};
  }
  if (ref->cascades) return RefWeight{RefUse::Gone};
  return RefWeight{ref->required ? RefUse::Skip : RefUse::Empty};
}

// The team of a task, the one a column that went is replaced within.
Result<std::string> task_team(sqlite::Connection& conn, const EntitySpec& spec, std::string_view id,
                              const FieldWinners& winners) {
  if (spec.table != "issues") return std::string();
  if (auto it = winners.find("teamId"); it != winners.end() && it->second.value->is_string())
    return it->second.value->get<std::string>();
  auto stored = TRY(query_first(conn, "SELECT team_id FROM issues WHERE id = ?1", text_column, id));
  return stored.value_or(std::string());
}

// A clock's wall as a time, within the years kept, in the store's own form.
Timestamp wall_time(const Hlc& at) {
  constexpr std::int64_t kLastKeptMs = 253'402'300'799'999;  // 9999-12-31T23:59:59.999Z
  return Timestamp::from_unix_millis(std::clamp<std::int64_t>(at.wall, 0, kLastKeptMs));
}
std::string wall_time_text(const Hlc& at) { return stored_timestamp_text(wall_time(at)); }

Status keep_pulled_clock(sqlite::Connection& conn, const EntitySpec& spec, std::string_view id,
                         std::string_view field, const FieldWinner& w) {
  if (!w.pulled) return {};
  return keep_field_clock(conn, spec.table, id, field, w.at);
}

// Where a task was put here, when this device worked it out (its column went,
// or its finished column needed a time), is journalled: devices that saw the
// columns go in another order can work out another place, and the newest of
// their entries settles it for all.
Status journal_placement(sqlite::Connection& conn, std::string_view task_id) {
  struct Placement {
    std::string workspace, state;
    std::optional<Timestamp> completed;
  };
  auto found = TRY(query_first(
      conn, "SELECT workspace_id, state_id, completed_at FROM issues WHERE id = ?1",
      [](const sqlite::Row& r) -> Result<Placement> {
        return Placement{TRY(r.text(0)), TRY(r.text(1)), TRY(read_optional_timestamp_column(r, 2))};
      },
      task_id));
  if (!found) return {};
  std::vector<FieldOp> fields{FieldOp{"stateId", json::Value(found->state), {}},
                              FieldOp{"completedAt", json::to_value(found->completed), {}}};
  return journal_local_op(conn, found->workspace, "issues", task_id, OpKind::Update, std::move(fields));
}

// A deleted column's tasks move to its heir as a move there would take them:
// into a finished column they keep their completion time or take the time
// of the delete, anywhere else they lose it. False while the heir has not arrived.
Result<bool> move_deleted_column_tasks(sqlite::Connection& conn, std::string_view id,
                                       const std::optional<std::string>& named_heir, const Hlc& at,
                                       const Timestamp& now) {
  struct Column {
    std::string team, kind;
  };
  auto column = TRY(query_first(
      conn, "SELECT team_id, kind FROM workflow_states WHERE id = ?1",
      [](const sqlite::Row& r) -> Result<Column> { return Column{TRY(r.text(0)), TRY(r.text(1))}; }, id));
  if (!column) return true;
  std::optional<std::string> heir;
  if (named_heir && *named_heir != id) {
    heir = TRY(column_heir(conn, *named_heir, column->team, id));
    if (!heir) return false;
  } else {
    // A delete from a build that did not say: the nearest column here.
    heir = TRY(nearest_column(conn, column->team, id, column->kind));
  }
  if (!heir) return true;
  auto moved = TRY(query_all(conn, "SELECT id FROM issues WHERE state_id = ?1", text_column, id));
  TRY(run_sql(conn,
              "UPDATE issues SET state_id = ?2, updated_at = ?3, completed_at = CASE WHEN (SELECT kind IN "
              "('completed', 'canceled') FROM workflow_states WHERE id = ?2) THEN COALESCE(completed_at, ?4) "
              "ELSE NULL END WHERE state_id = ?1",
              id, *heir, now, wall_time_text(at)));
  for (const std::string& task : moved) TRY(journal_placement(conn, task));
  return true;
}

std::optional<std::string> named_heir(const SyncOp* deletion) {
  if (!deletion) return std::nullopt;
  for (const FieldOp& f : deletion->fields)
    if (f.field == kHeirField && f.value->is_string()) return f.value->get<std::string>();
  return std::nullopt;
}

Result<RowResult> delete_remote_row(sqlite::Connection& conn, const EntitySpec& spec, std::string_view id,
                                    const Hlc& at, const Timestamp& now, const SyncOp* deletion = nullptr) {
  const auto heir = named_heir(deletion);
  if (spec.table == "workflow_states" && !TRY(move_deleted_column_tasks(conn, id, heir, at, now)))
    return RowResult::Waiting;
  TRY(tombstone_cascade(conn, spec.table, id, at));
  auto deleted = execute(conn, "DELETE FROM " + std::string(spec.table) + " WHERE id = ?1", id);
  if (!deleted) {
    if (is_constraint_violation(deleted.error())) return RowResult::Waiting;
    return fail(deleted.error());
  }
  TRY(record_tombstone(conn, spec.table, id, at, heir));
  return RowResult::Changed;
}

// The row's link set of `set`; a pulled value naming a row not here yet
// waits on its own.
Result<bool> apply_remote_set(sqlite::Connection& conn, const EntitySpec& spec, std::string_view id,
                              const IdSet& set, RowChanges& changes) {
  auto it = changes.winners.find(set.field);
  if (it == changes.winners.end()) return false;
  auto ids = TRY(resolve_id_set(conn, set, *it->second.value));
  if (!ids) {
    changes.wait_alone(set.field, it->second);
    return false;
  }
  bool changed = TRY(write_id_set(conn, set, id, *ids));
  TRY(keep_pulled_clock(conn, spec, id, set.field, it->second));
  return changed;
}

// Whether the task's column is a finished one, and whether it has a completion time.
Result<std::pair<bool, bool>> read_completion(const sqlite::Row& r) { return std::pair{TRY(r.flag(0)), TRY(r.flag(1))}; }

// A task's completion time follows the column that won, not the last move
// that carried one: a move that did not change it journals no completedAt,
// so the time of a losing move to a finished column can outlive it, and a
// column put in place of one that went may be finished. A finished column
// without a time takes one every device works out alike: when the column
// named went, else the wall of the winning column's clock. A column and a
// completion time of one change are left as they came.
Result<bool> settle_completion(sqlite::Connection& conn, std::string_view id, const RowChanges& changes) {
  auto state = changes.winners.find("stateId");
  auto completed = changes.winners.find("completedAt");
  if (state == changes.winners.end() && completed == changes.winners.end()) return false;
  // Both from one change: the pair stands as its device wrote it.
  if (!changes.column_gone_at && state != changes.winners.end() && completed != changes.winners.end() &&
      state->second.at == completed->second.at)
    return false;
  auto found = TRY(query_first(conn,
                               "SELECT s.kind IN ('completed', 'canceled'), i.completed_at IS NOT NULL FROM issues i "
                               "JOIN workflow_states s ON s.id = i.state_id WHERE i.id = ?1",
                               read_completion, id));
  if (!found) return false;
  const auto [finished, has_time] = *found;
  bool changed = false;
  if (!finished && has_time) {
    TRY(run_sql(conn, "UPDATE issues SET completed_at = NULL WHERE id = ?1", id));
    changed = true;
  } else if (finished && !has_time) {
    const Hlc& at = changes.column_gone_at             ? *changes.column_gone_at
                    : state != changes.winners.end() ? state->second.at
                                                     : completed->second.at;
    TRY(run_sql(conn, "UPDATE issues SET completed_at = ?2 WHERE id = ?1", id, wall_time_text(at)));
    changed = true;
  }
  if (changes.column_gone_at || (finished && changed)) TRY(journal_placement(conn, id));
  return changed;
}

// After the row's columns: its sets and its description; the links are handed back.
Result<RowOutcome> finish_remote_row(sqlite::Connection& conn, const EntitySpec& spec, std::string_view id,
                                     RowChanges& changes, bool changed, const Timestamp& now) {
  RowOutcome out;
  const IdSet* set = spec.table == "issues" ? &kLabelSet : spec.table == "initiatives" ? &kProjectSet : nullptr;
  if (set) changed |= TRY(apply_remote_set(conn, spec, id, *set, changes));
  if (spec.table == "issues") {
    changed |= TRY(settle_completion(conn, id, changes));
    if (!changes.descriptions.empty()) changed |= TRY(merge_description_updates(conn, id, changes.descriptions, now));
    if (auto it = changes.winners.find(kLinks); it != changes.winners.end()) {
      std::optional<Hlc> pulled_at;
      if (it->second.pulled) pulled_at = it->second.at;
      out.links = RemoteLinks{it->second.value, pulled_at};
    }
  }
  out.result = changed ? RowResult::Changed : RowResult::Unchanged;
  out.waiting_fields = std::move(changes.waiting_fields);
  return out;
}

Result<bool> stored_differs(sqlite::Connection& conn, const EntitySpec& spec, std::string_view id,
                            const ColumnSpec& column, const SqlValue& value) {
  auto equal = TRY(query_first(
      conn, "SELECT typeof(" + std::string(column.column) + "), " + std::string(column.column) + " FROM " +
                std::string(spec.table) + " WHERE id = ?1",
      [&](const sqlite::Row& r) { return stored_value_equals(r, column, value); }, id));
  return equal && !*equal;
}

Result<RowOutcome> update_remote_row(sqlite::Connection& conn, const EntitySpec& spec, std::string_view id,
                                     RowChanges& changes, const Timestamp& now) {
  bool written = false;
  const std::string team_id = TRY(task_team(conn, spec, id, changes.winners));
  for (const ColumnSpec& column : spec.mutable_columns) {
    auto it = changes.winners.find(column.key);
    if (it == changes.winners.end()) continue;
    const FieldWinner& w = it->second;
    json::Value value = *w.value;
    const RefWeight weight = TRY(weigh_reference(conn, spec, column.key, value, team_id));
    if (weight.column_gone_at) changes.column_gone_at = weight.column_gone_at;
    switch (weight.use) {
      case RefUse::Value: break;
      case RefUse::Empty: value = nullptr; break;
      case RefUse::Skip: continue;
      case RefUse::Alone: changes.wait_alone(column.key, w); continue;
      case RefUse::Wait: return RowOutcome{RowResult::Waiting, {}};
      case RefUse::Gone: {
        TRY(delete_remote_row(conn, spec, id, w.at, now));
        return RowOutcome{RowResult::Gone, {}};
      }
    }
    auto sql_value = column_value(column, value);
    if (!sql_value) {
      warn_kept_local(spec.table, id, column.key, sql_value.error());
      continue;
    }
    if (TRY(stored_differs(conn, spec, id, column, *sql_value))) {
      if (const UniqueClaim* claim = find_claim(spec.table, column.key)) {
        auto scope = TRY(query_first(conn, "SELECT " + std::string(claim->scope) + " FROM " +
                                               std::string(spec.table) + " WHERE id = ?1",
                                     text_column, id));
        *sql_value = TRY(settle_claim(conn, *claim, changes.workspace_id, id, *sql_value, scope.value_or(""), w.at));
      }
      auto st = TRY(conn.prepare_cached("UPDATE " + std::string(spec.table) + " SET " + std::string(column.column) +
                                        " = ?2 WHERE id = ?1"));
      TRY(st.bind(1, id));
      TRY(bind_sql_value(st, 2, *sql_value));
      if (auto ran = st.run(); !ran) {
        if (!is_constraint_violation(ran.error())) return fail(ran.error());
        warn_kept_local(spec.table, id, column.key, ran.error().display());
        continue;
      }
      written = true;
    }
    TRY(keep_pulled_clock(conn, spec, id, column.key, w));
  }
  if (written && std::ranges::find(spec.stamps, "updated_at") != spec.stamps.end())
    TRY(run_sql(conn, "UPDATE " + std::string(spec.table) + " SET updated_at = ?2 WHERE id = ?1", id, now));
  return finish_remote_row(conn, spec, id, changes, written, now);
}

struct InsertColumn {
  const ColumnSpec* column;
  SqlValue value;
  const FieldWinner* winner;
};

Result<RowResult> run_remote_insert(sqlite::Connection& conn, const EntitySpec& spec, std::string_view id,
                                    std::vector<InsertColumn>& columns, const Timestamp& now) {
  std::string names = "id";
  std::string marks = "?1";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    names += ", " + std::string(columns[i].column->column);
    marks += ", ?" + std::to_string(i + 2);
  }
  // A stamp the change carries (a task's or a comment's filing time) stays as it came.
  std::vector<std::string_view> stamps;
  for (std::string_view stamp : spec.stamps)
    if (std::ranges::none_of(columns, [&](const InsertColumn& c) { return c.column->column == stamp; }))
      stamps.push_back(stamp);
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    names += ", " + std::string(stamps[i]);
    marks += ", ?" + std::to_string(columns.size() + 2 + i);
  }
  // Files keep their time in the "T" form that adding one here writes.
  const std::string stamp_text = spec.table == "attachments" ? rfc3339_stored_text(now) : stored_timestamp_text(now);
  const std::string sql = "INSERT INTO " + std::string(spec.table) + " (" + names + ") VALUES (" + marks + ")";
  auto attempt = [&]() -> Status {
    auto st = TRY(conn.prepare_cached(sql));
    TRY(st.bind(1, id));
    for (std::size_t i = 0; i < columns.size(); ++i) TRY(bind_sql_value(st, static_cast<int>(i + 2), columns[i].value));
    for (std::size_t i = 0; i < stamps.size(); ++i) TRY(st.bind(static_cast<int>(columns.size() + 2 + i), stamp_text));
    return st.run();
  };
  auto done = attempt();
  if (done) return RowResult::Changed;
  if (!is_constraint_violation(done.error())) return fail(done.error());
  return RowResult::Waiting;
}

// A value another row here holds goes to the older claim of the two.
Status settle_insert_claims(sqlite::Connection& conn, const EntitySpec& spec, std::string_view id,
                            std::vector<InsertColumn>& columns, std::string_view workspace_id) {
  for (InsertColumn& c : columns) {
    const UniqueClaim* claim = find_claim(spec.table, c.column->key);
    if (!claim) continue;
    auto scope = std::ranges::find_if(columns, [&](const InsertColumn& s) { return s.column->column == claim->scope; });
    const std::string* scope_value = scope == columns.end() ? nullptr : std::get_if<std::string>(&scope->value);
    if (!scope_value) continue;
    c.value = TRY(settle_claim(conn, *claim, workspace_id, id, c.value, *scope_value, c.winner->at));
  }
  return {};
}

Result<RowOutcome> insert_remote_row(sqlite::Connection& conn, const EntitySpec& spec, std::string_view id,
                                     RowChanges& changes, const Timestamp& now) {
  const std::string team_id = TRY(task_team(conn, spec, id, changes.winners));
  std::vector<InsertColumn> columns;
  auto taken = [&](std::string_view name) {
    return std::ranges::any_of(columns, [&](const InsertColumn& c) { return c.column->column == name; });
  };
  const std::span<const ColumnSpec> groups[] = {spec.required, spec.insert_only, spec.mutable_columns};
  for (std::size_t g = 0; g < std::size(groups); ++g) {
    const bool required = g == 0;
    for (const ColumnSpec& column : groups[g]) {
      if (taken(column.column)) continue;
      auto it = changes.winners.find(column.key);
      if (it == changes.winners.end()) {
        if (!required) continue;
        // A row that was here once and is not now went with a row it hung on.
        if (TRY(was_here_before(conn, spec.table, id))) return RowOutcome{RowResult::Gone, {}};
        return RowOutcome{RowResult::Waiting, {}};
      }
      json::Value value = *it->second.value;
      const RefWeight weight = TRY(weigh_reference(conn, spec, column.key, value, team_id));
      if (weight.column_gone_at) changes.column_gone_at = weight.column_gone_at;
      switch (weight.use) {
        case RefUse::Value: break;
        case RefUse::Empty: value = nullptr; break;
        case RefUse::Alone:
          // A value fixed at insert cannot come later: the row waits for it.
          if (g != 2) return RowOutcome{RowResult::Waiting, {}};
          // Left out, so the column starts empty and no clock keeps the value out.
          changes.wait_alone(column.key, it->second);
          continue;
        case RefUse::Skip:
        case RefUse::Wait: return RowOutcome{RowResult::Waiting, {}};
        case RefUse::Gone: return RowOutcome{RowResult::Gone, {}};
      }
      auto sql_value = column_value(column, value);
      if (!sql_value) {
        warn_kept_local(spec.table, id, column.key, sql_value.error());
        if (required || !column.nullable) return RowOutcome{RowResult::Gone, {}};
        continue;
      }
      columns.push_back(InsertColumn{&column, std::move(*sql_value), &it->second});
    }
  }
  if (spec.table == "attachments") {
    auto text_of = [&](std::string_view name) -> std::string {
      auto c = std::ranges::find_if(columns, [&](const InsertColumn& i) { return i.column->column == name; });
      const auto* s = c == columns.end() ? nullptr : std::get_if<std::string>(&c->value);
      return s ? *s : std::string();
    };
    auto size = std::ranges::find_if(columns, [](const InsertColumn& i) { return i.column->column == "size"; });
    const std::int64_t bytes = size == columns.end() ? 0 : std::get<std::int64_t>(size->value);
    auto problem = attachment_problem(text_of("name"), text_of("mime"), bytes, text_of("data"));
    const int owners = !text_of("project_id").empty() + !text_of("issue_id").empty();
    if (!problem && owners != 1) problem = "a file belongs to exactly one project or task";
    if (problem) {
      warn_kept_local(spec.table, id, "data", *problem);
      return RowOutcome{RowResult::Gone, {}};
    }
  }
  TRY(settle_insert_claims(conn, spec, id, columns, changes.workspace_id));
  auto inserted = TRY(run_remote_insert(conn, spec, id, columns, now));
  if (inserted != RowResult::Changed) return RowOutcome{inserted, {}};
  for (const InsertColumn& c : columns) TRY(keep_pulled_clock(conn, spec, id, c.column->key, *c.winner));
  return finish_remote_row(conn, spec, id, changes, true, now);
}

const Hlc& first_op_clock(std::span<const SyncOp> ops) { return std::ranges::min_element(ops, {}, &SyncOp::at)->at; }

}  // namespace

void weigh_field_op(FieldWinners& winners, const FieldOp& op, const Hlc& at, bool pulled) {
  auto it = winners.find(op.field);
  if (it == winners.end()) {
    winners.emplace(op.field, FieldWinner{op.value, at, pulled});
  } else if (it->second.at < at) {
    it->second = FieldWinner{op.value, at, pulled};
  }
}

Result<std::pair<std::string, Hlc>> row_to_field_clock(const sqlite::Row& r) {
  return std::pair{TRY(r.text(0)), Hlc{TRY(r.integer(1)), TRY(r.uint32(2)), TRY(r.text(3))}};
}

void hold_field_clock(HeldClocks& held, std::string_view field, const Hlc& at) {
  auto it = held.find(field);
  if (it == held.end()) held.emplace(std::string(field), at);
  else if (it->second < at) it->second = at;
}

namespace {

// A payload's fields by name, each with the index of its clock in `clocks`:
// the fields of one entry mostly share one clock, kept once.
struct FieldClocks {
  std::vector<std::pair<std::string, std::size_t>> fields;
  std::vector<Hlc> clocks;
  std::string_view last_text;  // the text of clocks.back(), within the payload
};

// A clock read, or recognised as the text of the one read last.
bool read_clock(json::TextReader& r, FieldClocks& out) {
  if (!out.clocks.empty() && r.take_text(out.last_text)) return true;
  Hlc at;
  const std::size_t from = r.position();
  if (!json::Codec<Hlc>::read(r, at)) return false;
  out.clocks.push_back(std::move(at));
  out.last_text = r.read_since(from);
  return true;
}

// The name and clock of one FieldOp written as an object, its value passed over.
bool read_field_clock(json::TextReader& r, FieldClocks& out) {
  json::TextReader::RecordState st;
  if (r.begin_record(st, "struct FieldOp", false) != json::TextReader::Shape::Map) return false;
  std::string field;
  bool seen[3] = {};
  std::string_view key;
  for (int k; (k = r.map_next_key(st, key)) != 0;) {
    if (k < 0) return false;
    const int i = key == "field" ? 0 : key == "at" ? 1 : key == "value" ? 2 : -1;
    if (i >= 0 && std::exchange(seen[i], true)) return false;
    const bool ok = i == 0   ? r.map_value(st) && json::Codec<std::string>::read(r, field)
                    : i == 1 ? r.map_value(st) && read_clock(r, out)
                             : r.map_skip_value(st);
    if (!ok) return false;
  }
  if (!r.end_record(st, true) || !seen[0] || !seen[1] || !seen[2]) return false;
  out.fields.emplace_back(std::move(field), out.clocks.size() - 1);
  return true;
}

// The fields' names and clocks of a payload written as the journal writes it,
// without building its values; false for any other text, which the whole
// reader then decides on.
bool read_field_clocks(std::string_view payload, FieldClocks& out) {
  json::TextReader r(payload);
  json::TextReader::ListState st;
  if (!r.begin_list(st, "a sequence")) return false;
  for (int n; (n = r.list_next(st)) != 0;)
    if (n < 0 || !read_field_clock(r, out)) return false;
  return r.end_list(st, true) && r.finish();
}

}  // namespace

void hold_entry_clocks(HeldClocks& held, std::string_view payload, const Hlc& at) {
  FieldClocks clocks;
  if (!read_field_clocks(payload, clocks)) {
    clocks = {};
    auto fields = json::from_text<std::vector<FieldOp>>(payload);
    if (!fields) return;
    for (FieldOp& f : *fields) {
      clocks.fields.emplace_back(std::move(f.field), clocks.clocks.size());
      clocks.clocks.push_back(std::move(f.at));
    }
  }
  for (const auto& [field, clock] : clocks.fields) {
    const Hlc& field_at = clocks.clocks[clock];
    hold_field_clock(held, field, field_at.device.empty() ? at : field_at);
  }
}

Result<HeldClocks> held_clocks(sqlite::Connection& conn, std::string_view entity, std::string_view id) {
  HeldClocks held;
  auto entries = TRY(query_all(conn,
                               "SELECT payload, hlc_wall, hlc_counter, device_id FROM sync_ops "
                               "WHERE entity = ?1 AND entity_id = ?2",
                               row_to_journal_entry, entity, id));
  for (const auto& [payload, at] : entries) hold_entry_clocks(held, payload, at);
  auto pulled = TRY(query_all(conn,
                              "SELECT field, hlc_wall, hlc_counter, device_id FROM sync_field_clocks "
                              "WHERE entity = ?1 AND entity_id = ?2",
                              row_to_field_clock, entity, id));
  for (const auto& [field, at] : pulled) hold_field_clock(held, field, at);
  return held;
}

Status keep_field_clock(sqlite::Connection& conn, std::string_view entity, std::string_view id,
                        std::string_view field, const Hlc& at) {
  return run_sql(conn,
                 "INSERT INTO sync_field_clocks (entity, entity_id, field, hlc_wall, hlc_counter, device_id) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (entity, entity_id, field) DO UPDATE SET "
                 "hlc_wall = excluded.hlc_wall, hlc_counter = excluded.hlc_counter, device_id = excluded.device_id "
                 "WHERE (excluded.hlc_wall, excluded.hlc_counter, excluded.device_id) > (hlc_wall, hlc_counter, device_id)",
                 entity, id, field, at.wall, at.counter, at.device);
}

Result<RowOutcome> apply_remote_row(sqlite::Connection& conn, const EntitySpec& spec, std::string_view id,
                                    std::span<const SyncOp> ops, const Timestamp& now) {
  auto deletion = std::ranges::find(ops, OpKind::Delete, &SyncOp::op);
  if (deletion != ops.end())
    return RowOutcome{TRY(delete_remote_row(conn, spec, id, deletion->at, now, &*deletion)), {}};
  auto presence = TRY(row_presence(conn, spec.table, id));
  // Deleted rows stay deleted, whatever arrives for them later.
  if (presence == RowPresence::Deleted) return RowOutcome{RowResult::Gone, {}};
  auto changes = TRY(gather_row_changes(conn, spec.table, id, ops));
  if (changes.winners.empty() && changes.descriptions.empty()) return RowOutcome{};
  auto outcome = presence == RowPresence::Here ? TRY(update_remote_row(conn, spec, id, changes, now))
                                               : TRY(insert_remote_row(conn, spec, id, changes, now));
  // A row that went with the row it hangs on stays gone for its later changes too.
  if (outcome.result == RowResult::Gone) TRY(record_tombstone(conn, spec.table, id, first_op_clock(ops)));
  return outcome;
}

}  // namespace wenlo
