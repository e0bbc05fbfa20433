/*
 * Merges a batch of pulled changes, along with those parked by earlier pulls, into the local
 * tables in one transaction. The changes are filtered, stripped of repeats and grouped by row,
 * then the groups run through apply_remote_rows, again for waiting rows while a pass still settles
 * something. Each pass leaves its results in a shared ApplyState: waiting rows, single fields set
 * aside and link values, which the later steps take up. Lone fields follow, then links, then the
 * parking of what still waits. A row that fails costs only its own savepoint, while an error
 * passed up by TRY leaves before the commit.
 */
#include "core/replica/pull.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>

#include "core/base/try.hpp"
#include "core/json/text.hpp"
#include "core/log/log.hpp"
#include "core/sqlite/transaction.hpp"
#include "core/store/query.hpp"
#include "core/replica/remote_sets.hpp"
#include "core/replica/entity_specs.hpp"
#include "core/replica/hlc.hpp"
#include "core/replica/pulled_scope.hpp"

namespace wenlo {

namespace {

using RowGroups = std::map<RowKey, std::vector<SyncOp>>;

struct ParkedRow {
  std::string op_id;
  std::string payload;
};

Result<ParkedRow> row_to_parked(const sqlite::Row& r) { return ParkedRow{TRY(r.text(0)), TRY(r.text(1))}; }

// The parked changes that still read; the others are removed for good.
Result<std::vector<SyncOp>> read_parked_ops(sqlite::Connection& conn) {
  // Oldest parked first, op_id settling ties, so parked changes join their row's group in the same
  // order at every pull.
  auto rows = TRY(query_all(conn, "SELECT op_id, payload FROM sync_parked ORDER BY parked_at, op_id", row_to_parked));
  std::vector<SyncOp> ops;
  for (const ParkedRow& row : rows) {
    auto op = json::from_text<SyncOp>(row.payload);
    if (op) {
      ops.push_back(std::move(*op));
    } else {
      TRY(run_sql(conn, "DELETE FROM sync_parked WHERE op_id = ?1", row.op_id));
    }
  }
  return ops;
}

// The list must not be empty, since min_element would then give an end iterator that may not be
// read. Groups meet this because they come into being by a push.
const Hlc& first_clock(const std::vector<SyncOp>& ops) {
  return std::ranges::min_element(ops, {}, &SyncOp::at)->at;
}

Status park_op(sqlite::Connection& conn, const SyncOp& op, const Timestamp& now) {
  // A change still waiting comes through here again at later pulls; OR IGNORE leaves a conflicting
  // parked row as it is, with its first parked_at.
  return run_sql(conn,
                 "INSERT OR IGNORE INTO sync_parked (op_id, workspace_id, entity, entity_id, payload, parked_at) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                 op.id, op.workspace_id, op.entity, op.entity_id, json::to_text(op), now);
}

// A pulled field that names a row not here yet waits on its own, as a change
// of that one field, so the rest of its row is not held back.
SyncOp field_change(const RowGroups& groups, const RowKey& key, FieldOp field) {
  // Only the workspace is taken from it, so whichever change of the row comes first will do. The
  // key must be in `groups`, as at() throws otherwise.
  const SyncOp& any = groups.at(key).front();
  SyncOp op;
  // Derived from field, row and clock rather than made afresh, so a field that waits through
  // several pulls keeps one id. For example, "links" of row t1 at wall 1700, counter 2, device d7
  // gives "links/t1/1700/2/d7". It is built before `field` is moved from below.
  op.id = field.field + "/" + key.second + "/" + std::to_string(field.at.wall) + "/" +
          std::to_string(field.at.counter) + "/" + field.at.device;
  op.workspace_id = any.workspace_id;
  op.entity = key.first;
  op.entity_id = key.second;
  op.op = OpKind::Update;
  op.at = field.at;
  op.fields.push_back(std::move(field));
  return op;
}

// One pass over the groups, or over just the rows in `retry` when that is given. Kinds go in the
// order of ENTITY_SPECS, so a kind others depend on has to stand before them there to spare a
// further pass.
Status apply_remote_rows(sqlite::Connection& conn, const RowGroups& groups, const std::set<RowKey>* retry,
                         ApplyState& state, const Timestamp& now) {
  for (const EntitySpec& spec : ENTITY_SPECS) {
    std::vector<const RowGroups::value_type*> rows;
    for (const auto& entry : groups)
      if (entry.first.first == spec.table && (!retry || retry->contains(entry.first))) rows.push_back(&entry);
    // Within a kind the row with the earliest change goes first: a row with clocks 50 and 90 comes
    // before one with 60. The stable sort leaves equal clocks in key order.
    std::ranges::stable_sort(rows, [](const auto* a, const auto* b) { return first_clock(a->second) < first_clock(b->second); });
    for (const auto* row : rows) {
      const auto& [key, ops] = *row;
      // A savepoint for each row, so a half-written row can be undone without losing the rows
      // merged before it.
      auto sp = TRY(Savepoint::begin(conn, "remote_row"));
      auto outcome = apply_remote_row(conn, spec, key.second, ops, now);
      if (!outcome) {
        // A failed write is treated like a missing dependency: the row is undone and queued for
        // another pass. Only a failing rollback ends the pull.
        TRY(sp.rollback());
        log::warn(log::target::kStore, "a change from elsewhere could not be written; keeping it to try again",
                  {{"entity", key.first}, {"id", key.second}, {"error", outcome.error().display()}});
        state.waiting.push_back(key);
        continue;
      }
      if (outcome->result == RowResult::Waiting) {
        TRY(sp.rollback());
        state.waiting.push_back(key);
        continue;
      }
      TRY(sp.release());
      // The row's parked changes were part of this merge, so they are done with. This removes all
      // of them, which is why fields and links that must wait are parked only after the passes
      // over their row.
      TRY(run_sql(conn, "DELETE FROM sync_parked WHERE entity = ?1 AND entity_id = ?2", key.first, key.second));
      // Set for Unchanged and Gone too, as any settled row may let a waiting one through.
      state.landed = true;
      if (outcome->result == RowResult::Changed) state.changed.push_back(key);
      if (outcome->result == RowResult::Gone) ++state.dropped;
      if (outcome->links) state.links.emplace_back(key.second, std::move(*outcome->links));
      for (FieldOp& field : outcome->waiting_fields) state.alone.emplace_back(key, std::move(field));
    }
  }
  return {};
}

// Fields that waited alone get one more try once every row of the pull is
// in (a sub-task may come ahead of its parent); what still waits is parked.
Status retry_alone(sqlite::Connection& conn, const RowGroups& groups, ApplyState& state, const Timestamp& now) {
  RowGroups alone;
  // Lone fields of one row are gathered into one group again and so merged together under one
  // savepoint.
  for (auto& [key, field] : state.alone) alone[key].push_back(field_change(groups, key, std::move(field)));
  state.alone.clear();
  if (alone.empty()) return {};
  // A separate state keeps this second try apart from the rows that already wait in `state`.
  ApplyState again;
  TRY(apply_remote_rows(conn, alone, nullptr, again, now));
  // The row was written once already, so it may be listed; it must not be reported twice.
  for (RowKey& key : again.changed)
    if (std::ranges::find(state.changed, key) == state.changed.end()) state.changed.push_back(std::move(key));
  for (const RowKey& key : again.waiting)
    for (const SyncOp& op : alone.at(key)) TRY(park_op(conn, op, now));
  // Fields the merge set aside a second time get the same derived id as before, since field, row
  // and clock have not changed.
  for (auto& [key, field] : again.alone) TRY(park_op(conn, field_change(alone, key, std::move(field)), now));
  state.dropped += again.dropped;
  return {};
}

// Runs after all rows, since a link may name any task of the pull, and after retry_alone, whose
// passes clear the parked changes of the rows they settle and would take a links change parked
// here with them.
Status reconcile_links(sqlite::Connection& conn, const RowGroups& groups, ApplyState& state, const Timestamp& now) {
  for (const auto& [task_id, links] : state.links) {
    auto sp = TRY(Savepoint::begin(conn, "remote_links"));
    // Inside the lambda TRY returns to `applied` instead of leaving the function, so an error
    // reaches the rollback below and the next task still gets its turn.
    auto applied = [&]() -> Result<bool> {
      auto wanted = TRY(resolve_links(conn, task_id, *links.value));
      if (!wanted) {
        // Without `pulled_at` the winning value did not come with this pull, so there is no pulled
        // change to park.
        if (links.pulled_at)
          TRY(park_op(conn, field_change(groups, RowKey{"issues", task_id}, FieldOp{"links", links.value, *links.pulled_at}),
                      now));
        return false;
      }
      bool changed = TRY(write_links(conn, task_id, *wanted, now));
      // Kept even when the links were already equal, so an older links value arriving later loses.
      // It shares the savepoint with the write, so both stand or neither does.
      if (links.pulled_at) TRY(keep_field_clock(conn, "issues", task_id, "links", *links.pulled_at));
      return changed;
    }();
    if (!applied) {
      TRY(sp.rollback());
      log::warn(log::target::kStore, "could not write a task's links",
                {{"issue", task_id}, {"error", applied.error().display()}});
      continue;
    }
    TRY(sp.release());
    RowKey key{"issues", task_id};
    if (*applied && std::ranges::find(state.changed, key) == state.changed.end()) state.changed.push_back(key);
  }
  return {};
}

// The newest clock within reach of this device's wall clock; a change stamped
// beyond it still applies, it only does not move the local clock.
Status fold_pulled_clocks(sqlite::Connection& conn, const std::vector<SyncOp>& pulled) {
  const std::int64_t wall = conn.now().unix_millis();
  const Hlc* newest = nullptr;
  // With the wall clock at 1000 and a lead of, say, 500, a change at 1400 can become the newest
  // while one at 1600 is passed over.
  for (const SyncOp& op : pulled)
    if (op.at.wall <= wall + kRemoteClockLeadMs && (!newest || *newest < op.at)) newest = &op.at;
  if (!newest) return {};
  return fold_remote_clock(conn, *newest, wall);
}

}  // namespace

Result<ApplyState> apply_pulled_ops(const Store& store, const std::vector<SyncOp>& all_pulled) {
  auto lock = TRY(store.lock());
  sqlite::Connection& conn = lock.conn();
  ApplyState state;
  auto scoped = TRY(scope_pulled_ops(conn, all_pulled));
  state.refused = scoped.refused;
  if (state.refused > 0)
    log::warn(log::target::kStore, "left out changes from elsewhere that touch what a peer may not",
              {{"count", state.refused}});
  const std::vector<SyncOp>& pulled = scoped.kept;
  std::vector<SyncOp> ops = TRY(read_parked_ops(conn));
  if (ops.empty() && pulled.empty()) return state;
  // Parked ids go in first, so a change pulled again while still parked is merged once, from its
  // parked copy. Repeats within the pull drop out the same way.
  std::set<std::string> seen;
  for (const SyncOp& op : ops) seen.insert(op.id);
  for (const SyncOp& op : pulled)
    if (seen.insert(op.id).second) ops.push_back(op);

  const Timestamp now = store.now();
  auto tx = TRY(Transaction::begin(conn));
  TRY(fold_pulled_clocks(conn, pulled));
  RowGroups groups;
  for (const SyncOp& op : ops) groups[RowKey{op.entity, op.entity_id}].push_back(op);

  TRY(apply_remote_rows(conn, groups, nullptr, state, now));
  // A row may wait on another that lands later in the same pull (a sub-task
  // on its parent, a reply on its comment): once more while rows still land.
  for (std::size_t pass = 0; state.landed && !state.waiting.empty() && pass < groups.size(); ++pass) {
    // Copied before the clear, because the pass fills `waiting` anew with the rows that still
    // cannot be written.
    std::set<RowKey> retry(state.waiting.begin(), state.waiting.end());
    state.waiting.clear();
    // Reset so that a pass which settles nothing ends the loop. If c needs b and b needs a, each
    // pass frees at least the next of them.
    state.landed = false;
    TRY(apply_remote_rows(conn, groups, &retry, state, now));
  }
  TRY(retry_alone(conn, groups, state, now));
  TRY(reconcile_links(conn, groups, state, now));
  for (const RowKey& key : state.waiting)
    for (const SyncOp& op : groups.at(key)) TRY(park_op(conn, op, now));
  if (!state.waiting.empty())
    log::debug(log::target::kStore, "some changes are waiting for rows that have not arrived",
               {{"waiting", state.waiting.size()}});
  TRY(tx.commit());
  return state;
}

}  // namespace wenlo
