/*
 * Merges one row's changes pulled from other replicas into the local database. apply_remote_row
 * drives it: a delete is carried out at once; otherwise gather_row_changes picks a winner per
 * field by clock, from the pulled changes, the local journal and the clocks kept for earlier
 * pulled values, and the winners go into an update or an insert. finish_remote_row then writes id
 * sets, merges descriptions and hands links back. A pulled winner's clock is stored after its
 * value, so an older change arriving later loses. Nothing here opens a transaction; writes made
 * before a Waiting result are left to the caller.
 */
#include "core/store/sync_merge.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "core/base/try.hpp"
#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "core/log/log.hpp"
#include "core/sqlite/transaction.hpp"
#include "core/store/query.hpp"
#include "core/store/stored_time.hpp"
#include "core/store/sync_remote_sets.hpp"
#include "core/store/sync_values.hpp"
#include "core/sync/journal.hpp"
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

  void add(const FieldOp& op, const Hlc& at, bool pulled) {
    // Description updates are collected without comparing clocks, since the merge takes all of
    // them and not just the newest. One that is not a string or not base64 is dropped without a
    // message.
    if (op.field == kDescriptionUpdate) {
      if (op.value->is_string())
        if (auto bytes = base64_decode(op.value->get_ref<const std::string&>())) descriptions.push_back(std::move(*bytes));
      return;
    }
    weigh_field_op(winners, op, at, pulled);
  }
};

Result<std::pair<std::string, Hlc>> read_field_clock(const sqlite::Row& r) {
  return std::pair{TRY(r.text(0)), Hlc{TRY(r.integer(1)), TRY(r.uint32(2)), TRY(r.text(3))}};
}

Result<RowChanges> gather_row_changes(sqlite::Connection& conn, std::string_view table, std::string_view id,
                                      std::span<const SyncOp> ops) {
  RowChanges changes;
  // Pulled changes go in first, so that the winners' keys tell which fields of the journal matter
  // below. On an equal clock the pulled value stays, because weigh_field_op replaces only on a
  // strictly newer one.
  for (const SyncOp& op : ops)
    for (const FieldOp& f : op.fields) changes.add(f, f.at, true);
  // Local entries older than every pulled change cannot outweigh any of them,
  // and fields only the journal holds are already here as it left them.
  const Hlc oldest = std::ranges::min_element(ops, {}, &SyncOp::at)->at;
  auto entries = TRY(query_all(conn,
                               "SELECT payload, hlc_wall, hlc_counter, device_id FROM sync_ops "
                               "WHERE entity = ?1 AND entity_id = ?2 AND hlc_wall >= ?3",
                               row_to_journal_entry, table, id, oldest.wall));
  for (const auto& [payload, at] : entries) {
    // The query compares only the wall part, so an entry with the same wall as the oldest change
    // but an earlier place in the full clock order is dropped here.
    if (at < oldest) continue;
    auto fields = json::from_text<std::vector<FieldOp>>(payload);
    if (!fields) continue;  // an unreadable entry weighs nothing
    for (const FieldOp& f : *fields)
      if (f.field == kDescriptionUpdate || changes.winners.contains(f.field)) changes.add(f, at, false);
  }
  // A value taken from elsewhere earlier stays until a newer one comes.
  auto kept = TRY(query_all(conn,
                            "SELECT field, hlc_wall, hlc_counter, device_id FROM sync_field_clocks "
                            "WHERE entity = ?1 AND entity_id = ?2",
                            read_field_clock, table, id));
  for (const auto& [field, at] : kept) {
    auto it = changes.winners.find(field);
    // An equal clock also removes the winner: a change pulled a second time finds its own clock
    // kept and is not written again. With a kept clock of 9, a winner at 7 or 9 goes and one at 10
    // stays.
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
  Gone,   // its row was deleted and this row goes with it
};

Result<RefUse> weigh_reference(sqlite::Connection& conn, const EntitySpec& spec, std::string_view key,
                               const json::Value& value) {
  const EntityRef* ref = find_reference(spec, key);
  if (!ref) return RefUse::Value;
  // A null or other non-string value points at no row. An optional reference passes it on to be
  // written; a required one has to wait for a value.
  if (!value.is_string()) return ref->required ? RefUse::Wait : RefUse::Value;
  switch (TRY(row_presence(conn, ref->table, value.get_ref<const std::string&>()))) {
    case RowPresence::Here: return RefUse::Value;
    case RowPresence::NotYet: return RefUse::Wait;
    case RowPresence::Deleted: break;
  }
  // Checked before required, so a row whose required parent is deleted goes with it when the
  // reference cascades, and gets Skip only otherwise.
  if (ref->cascades) return RefUse::Gone;
  return ref->required ? RefUse::Skip : RefUse::Empty;
}

Status keep_pulled_clock(sqlite::Connection& conn, const EntitySpec& spec, std::string_view id,
                         std::string_view field, const FieldWinner& w) {
  // A value won by the local journal gets no clock here, since its journal entry already carries
  // one.
  if (!w.pulled) return {};
  return keep_field_clock(conn, spec.table, id, field, w.at);
}

Result<RowResult> delete_remote_row(sqlite::Connection& conn, const EntitySpec& spec, std::string_view id,
                                    const Hlc& at, const Timestamp& now) {
  if (spec.table == "workflow_states") {
    // The column's tasks move to another column of its team, one of the same kind first.
    struct Column {
      std::string team, kind;
    };
    auto column = TRY(query_first(
        conn, "SELECT team_id, kind FROM workflow_states WHERE id = ?1",
        [](const sqlite::Row& r) -> Result<Column> { return Column{TRY(r.text(0)), TRY(r.text(1))}; }, id));
    if (column) {
      // A column of the same kind sorts first, then the lowest position, with the id settling
      // ties. Without another column in the team the tasks stay where they are, and the delete
      // below decides.
      auto heir = TRY(query_first(conn,
                                  "SELECT id FROM workflow_states WHERE team_id = ?1 AND id <> ?2 "
                                  "ORDER BY (kind = ?3) DESC, position, id LIMIT 1",
                                  text_column, column->team, id, column->kind));
      if (heir)
        TRY(run_sql(conn, "UPDATE issues SET state_id = ?2, updated_at = ?3 WHERE state_id = ?1", id, *heir, now));
    }
  }
  auto deleted = execute(conn, "DELETE FROM " + std::string(spec.table) + " WHERE id = ?1", id);
  if (!deleted) {
    // Rows that still refer to this one can block the delete. The row then stays, without a
    // tombstone, and the result is Waiting.
    if (is_constraint_violation(deleted.error())) return RowResult::Waiting;
    return fail(deleted.error());
  }
  // Recorded even when the DELETE matched no row, so a delete that arrives before its row still
  // leaves a mark, and the result is Changed all the same.
  TRY(record_tombstone(conn, spec.table, id, at));
  return RowResult::Changed;
}

// The row's link set of `set`, when its winning value can be written now.
Result<std::optional<RowResult>> apply_remote_set(sqlite::Connection& conn, const EntitySpec& spec,
                                                  std::string_view id, const IdSet& set,
                                                  const FieldWinners& winners) {
  auto it = winners.find(set.field);
  if (it == winners.end()) return RowResult::Unchanged;
  auto ids = TRY(resolve_id_set(conn, set, *it->second.value));
  // A set that cannot be resolved yet gives an empty optional, which the caller turns into
  // Waiting. Unchanged, in contrast, lets the row's merge go on.
  if (!ids) return std::optional<RowResult>();
  bool changed = TRY(write_id_set(conn, set, id, *ids));
  TRY(keep_pulled_clock(conn, spec, id, set.field, it->second));
  return changed ? RowResult::Changed : RowResult::Unchanged;
}

// After the row's columns: its sets and its description; the links are handed back.
Result<RowOutcome> finish_remote_row(sqlite::Connection& conn, const EntitySpec& spec, std::string_view id,
                                     const RowChanges& changes, bool changed, const Timestamp& now) {
  RowOutcome out;
  const IdSet* set = spec.table == "issues" ? &kLabelSet : spec.table == "initiatives" ? &kProjectSet : nullptr;
  if (set) {
    auto result = TRY(apply_remote_set(conn, spec, id, *set, changes.winners));
    if (!result) return RowOutcome{RowResult::Waiting, {}};
    changed |= *result == RowResult::Changed;
  }
  if (spec.table == "issues") {
    if (!changes.descriptions.empty()) changed |= TRY(merge_description_updates(conn, id, changes.descriptions, now));
    if (auto it = changes.winners.find(kLinks); it != changes.winners.end()) {
      // The clock goes along only for a pulled value. It is not stored here, because the links are
      // not written yet.
      std::optional<Hlc> pulled_at;
      if (it->second.pulled) pulled_at = it->second.at;
      out.links = RemoteLinks{it->second.value, pulled_at};
    }
  }
  out.result = changed ? RowResult::Changed : RowResult::Unchanged;
  return out;
}

Result<bool> stored_differs(sqlite::Connection& conn, const EntitySpec& spec, std::string_view id,
                            const ColumnSpec& column, const SqlValue& value) {
  // typeof is read next to the value so that the comparison can see the storage type as well.
  auto equal = TRY(query_first(
      conn, "SELECT typeof(" + std::string(column.column) + "), " + std::string(column.column) + " FROM " +
                std::string(spec.table) + " WHERE id = ?1",
      [&](const sqlite::Row& r) { return stored_value_equals(r, column, value); }, id));
  return equal && !*equal;
}

Result<RowOutcome> update_remote_row(sqlite::Connection& conn, const EntitySpec& spec, std::string_view id,
                                     const RowChanges& changes, const Timestamp& now) {
  // Set only when a stored column was really written; a pulled value equal to the stored one must
  // not move updated_at.
  bool written = false;
  for (const ColumnSpec& column : spec.mutable_columns) {
    auto it = changes.winners.find(column.key);
    if (it == changes.winners.end()) continue;
    const FieldWinner& w = it->second;
    json::Value value = *w.value;
    switch (TRY(weigh_reference(conn, spec, column.key, value))) {
      case RefUse::Value: break;
      case RefUse::Empty: value = nullptr; break;
      // Skip leaves the stored value and keeps no clock, while Wait abandons the remaining
      // columns.
      case RefUse::Skip: continue;
      case RefUse::Wait: return RowOutcome{RowResult::Waiting, {}};
      case RefUse::Gone: {
        TRY(delete_remote_row(conn, spec, id, w.at, now));
        return RowOutcome{RowResult::Gone, {}};
      }
    }
    auto sql_value = column_value(column, value);
    // The continue passes over the clock as well, so a refused value is not recorded as taken.
    if (!sql_value) {
      warn_kept_local(spec.table, id, column.key, sql_value.error());
      continue;
    }
    if (TRY(stored_differs(conn, spec, id, column, *sql_value))) {
      // One UPDATE per column, so that a constraint clash costs only that field and the others
      // still go in.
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
    // Kept also when the stored value was already equal: with "A" stored and "A" pulled at clock
    // 9, a later "B" at clock 7 must still lose in gather_row_changes.
    TRY(keep_pulled_clock(conn, spec, id, column.key, w));
  }
  if (written && std::ranges::find(spec.stamps, "updated_at") != spec.stamps.end())
    TRY(run_sql(conn, "UPDATE " + std::string(spec.table) + " SET updated_at = ?2 WHERE id = ?1", id, now));
  return finish_remote_row(conn, spec, id, changes, written, now);
}

// One column of the INSERT. column points into the EntitySpec and winner into the RowChanges, so
// both must outlive the list.
struct InsertColumn {
  const ColumnSpec* column;
  SqlValue value;
  const FieldWinner* winner;
};

Result<RowResult> run_remote_insert(sqlite::Connection& conn, const EntitySpec& spec, std::string_view id,
                                    std::vector<InsertColumn>& columns, const Timestamp& now) {
  // Parameters are numbered to match the binding below: ?1 is the id, columns start at ?2, and all
  // stamps share the one after them. With three columns these are ?2 to ?4, and the stamps use ?5.
  std::string names = "id";
  std::string marks = "?1";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    names += ", " + std::string(columns[i].column->column);
    marks += ", ?" + std::to_string(i + 2);
  }
  for (std::string_view stamp : spec.stamps) {
    names += ", " + std::string(stamp);
    marks += ", ?" + std::to_string(columns.size() + 2);
  }
  // Files keep their time in the "T" form that adding one here writes.
  const std::string stamp_text = spec.table == "attachments" ? rfc3339_stored_text(now) : stored_timestamp_text(now);
  const std::string sql = "INSERT INTO " + std::string(spec.table) + " (" + names + ") VALUES (" + marks + ")";
  // Captures columns by reference, so the second call binds the new number set in between.
  auto attempt = [&]() -> Status {
    auto st = TRY(conn.prepare_cached(sql));
    TRY(st.bind(1, id));
    for (std::size_t i = 0; i < columns.size(); ++i) TRY(bind_sql_value(st, static_cast<int>(i + 2), columns[i].value));
    if (!spec.stamps.empty()) TRY(st.bind(static_cast<int>(columns.size() + 2), stamp_text));
    return st.run();
  };
  auto first = attempt();
  if (first) return RowResult::Changed;
  if (!is_constraint_violation(first.error())) return fail(first.error());
  auto number = std::ranges::find_if(columns, [](const InsertColumn& c) { return c.column->column == "number"; });
  // Only tasks and cycles that carry a number can be helped by another number; a clash elsewhere
  // is reported as Waiting.
  if ((spec.table != "issues" && spec.table != "cycles") || number == columns.end()) return RowResult::Waiting;
  // The number is taken here by another row of the team: the next free one.
  auto team = std::ranges::find_if(columns, [](const InsertColumn& c) { return c.column->column == "team_id"; });
  const std::string* team_id = team == columns.end() ? nullptr : std::get_if<std::string>(&team->value);
  // MAX + 1 leaves gaps alone: numbers 4 and 7 give 8, and a team without rows gets 1.
  auto next = TRY(query_first(conn,
                              "SELECT COALESCE(MAX(number), 0) + 1 FROM " + std::string(spec.table) +
                                  " WHERE team_id = ?1",
                              integer_column, team_id ? *team_id : std::string()));
  number->value = next.value_or(1);
  auto second = attempt();
  if (second) return RowResult::Changed;
  if (!is_constraint_violation(second.error())) return fail(second.error());
  return RowResult::Waiting;
}

Result<RowOutcome> insert_remote_row(sqlite::Connection& conn, const EntitySpec& spec, std::string_view id,
                                     const RowChanges& changes, const Timestamp& now) {
  std::vector<InsertColumn> columns;
  // A column may be listed in more than one group. The first group that supplies a value wins, so
  // the INSERT names the column once.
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
      switch (TRY(weigh_reference(conn, spec, column.key, value))) {
        case RefUse::Value: break;
        case RefUse::Empty: value = nullptr; break;
        // There is no stored value to keep on an insert, so Skip becomes Waiting too.
        case RefUse::Skip:
        case RefUse::Wait: return RowOutcome{RowResult::Waiting, {}};
        case RefUse::Gone: return RowOutcome{RowResult::Gone, {}};
      }
      auto sql_value = column_value(column, value);
      if (!sql_value) {
        warn_kept_local(spec.table, id, column.key, sql_value.error());
        // A refused value in a column that needs one rules out the whole row, and Gone makes
        // apply_remote_row record a tombstone for it. A nullable column outside the required group
        // is just left out.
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
    // Counts the owners set: none gives 0 and both give 2, and only 1 passes.
    const int owners = !text_of("project_id").empty() + !text_of("issue_id").empty();
    if (!problem && owners != 1) problem = "a file belongs to exactly one project or task";
    if (problem) {
      warn_kept_local(spec.table, id, "data", *problem);
      return RowOutcome{RowResult::Gone, {}};
    }
  }
  auto inserted = TRY(run_remote_insert(conn, spec, id, columns, now));
  if (inserted != RowResult::Changed) return RowOutcome{inserted, {}};
  // Clocks follow the insert; kept earlier, they would make a waiting row's values lose when the
  // same changes come again.
  for (const InsertColumn& c : columns) TRY(keep_pulled_clock(conn, spec, id, c.column->key, *c.winner));
  return finish_remote_row(conn, spec, id, changes, true, now);
}

const Hlc& first_op_clock(std::span<const SyncOp> ops) { return std::ranges::min_element(ops, {}, &SyncOp::at)->at; }

}  // namespace

// Newer clocks replace older ones whatever the order of calls: 5, 9, 7 leaves 9. On a tie the
// value weighed first stays, so there the order of calls matters.
void weigh_field_op(FieldWinners& winners, const FieldOp& op, const Hlc& at, bool pulled) {
  auto it = winners.find(op.field);
  if (it == winners.end()) {
    winners.emplace(op.field, FieldWinner{op.value, at, pulled});
  } else if (it->second.at < at) {
    it->second = FieldWinner{op.value, at, pulled};
  }
}

// The upsert overwrites without comparing clocks, so an older clock would replace a newer one.
// Callers must have weighed the value first, as gather_row_changes does.
Status keep_field_clock(sqlite::Connection& conn, std::string_view entity, std::string_view id,
                        std::string_view field, const Hlc& at) {
  return run_sql(conn,
                 "INSERT INTO sync_field_clocks (entity, entity_id, field, hlc_wall, hlc_counter, device_id) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (entity, entity_id, field) DO UPDATE SET "
                 "hlc_wall = excluded.hlc_wall, hlc_counter = excluded.hlc_counter, device_id = excluded.device_id",
                 entity, id, field, at.wall, at.counter, at.device);
}

// ops are the changes pulled for this one row. There must be at least one, since the oldest clock
// is taken from them when no delete is found.
Result<RowOutcome> apply_remote_row(sqlite::Connection& conn, const EntitySpec& spec, std::string_view id,
                                    std::span<const SyncOp> ops, const Timestamp& now) {
  // A delete wins over every other change in ops, even one with a newer clock, and its own clock
  // goes to the tombstone.
  auto deletion = std::ranges::find(ops, OpKind::Delete, &SyncOp::op);
  if (deletion != ops.end()) return RowOutcome{TRY(delete_remote_row(conn, spec, id, deletion->at, now)), {}};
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
