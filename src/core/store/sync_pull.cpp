/*
 * Brings changes pulled from elsewhere into the local store, holding the store's lock and using
 * one transaction for the writes. Parked changes from earlier pulls are joined with the new ones,
 * grouped by row and applied table by table, with further passes while rows land and others still
 * wait. ApplyState carries the results between the steps: links collected from landed rows are
 * written once the passes are over, and what still waits is parked at the end, so the order of
 * these steps matters.
 */
#include "core/store/sync_pull.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>

#include "core/base/try.hpp"
#include "core/json/text.hpp"
#include "core/log/log.hpp"
#include "core/sqlite/transaction.hpp"
#include "core/store/query.hpp"
#include "core/store/sync_remote_sets.hpp"
#include "core/sync/entity_specs.hpp"
#include "core/sync/hlc.hpp"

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
  auto rows = TRY(query_all(conn, "SELECT op_id, payload FROM sync_parked ORDER BY parked_at, op_id", row_to_parked));
  std::vector<SyncOp> ops;
  for (const ParkedRow& row : rows) {
    auto op = json::from_text<SyncOp>(row.payload);
    if (op) {
      ops.push_back(std::move(*op));
    } else {
      // The caller has not opened its transaction yet, so this removal stays even if the pull is
      // rolled back later.
      TRY(run_sql(conn, "DELETE FROM sync_parked WHERE op_id = ?1", row.op_id));
    }
  }
  return ops;
}

// ops must not be empty, as the result of min_element is dereferenced at once. Groups are only
// made by adding a change to them, so that holds here. The reference points into ops.
const Hlc& first_clock(const std::vector<SyncOp>& ops) {
  return std::ranges::min_element(ops, {}, &SyncOp::at)->at;
}

// Tries each row in a savepoint of its own, so a row that fails or must wait is undone without
// losing those already landed. A null retry takes all groups; otherwise only the rows it names are
// tried.
Status apply_remote_rows(sqlite::Connection& conn, const RowGroups& groups, const std::set<RowKey>* retry,
                         ApplyState& state, const Timestamp& now) {
  for (const EntitySpec& spec : ENTITY_SPECS) {
    std::vector<const RowGroups::value_type*> rows;
    for (const auto& entry : groups)
      if (entry.first.first == spec.table && (!retry || retry->contains(entry.first))) rows.push_back(&entry);
    // Rows go by their earliest change: one with clocks 5 and 9 comes before one whose only clock
    // is 7. Ties keep the map's key order.
    std::ranges::stable_sort(rows, [](const auto* a, const auto* b) { return first_clock(a->second) < first_clock(b->second); });
    for (const auto* row : rows) {
      const auto& [key, ops] = *row;
      auto sp = TRY(Savepoint::begin(conn, "remote_row"));
      auto outcome = apply_remote_row(conn, spec, key.second, ops, now);
      if (!outcome) {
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
      // This takes all parked changes of the row, including a parked links change. reconcile_links
      // runs later and parks the links again if they still cannot be resolved.
      TRY(run_sql(conn, "DELETE FROM sync_parked WHERE entity = ?1 AND entity_id = ?2", key.first, key.second));
      state.landed = true;
      if (outcome->result == RowResult::Changed) state.changed.push_back(key);
      if (outcome->result == RowResult::Gone) ++state.dropped;
      // Links are kept back because they may name tasks that land later in this pull.
      if (outcome->links) state.links.emplace_back(key.second, std::move(*outcome->links));
    }
  }
  return {};
}

Status park_op(sqlite::Connection& conn, const SyncOp& op, const Timestamp& now) {
  return run_sql(conn,
                 "INSERT OR IGNORE INTO sync_parked (op_id, workspace_id, entity, entity_id, payload, parked_at) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                 op.id, op.workspace_id, op.entity, op.entity_id, json::to_text(op), now);
}

// A links value that names a task not here yet waits on its own, as a change
// of that one field, so the rest of the task is not held back.
SyncOp links_change(const RowGroups& groups, const std::string& task_id, const RemoteLinks& links) {
  const SyncOp& any = groups.at(RowKey{"issues", task_id}).front();
  SyncOp op;
  // The id is made from the task and the clock, so the same links value gets the same id on every
  // pull. Task t1 at wall 100, counter 2, device d1 gives "links/t1/100/2/d1".
  op.id = "links/" + task_id + "/" + std::to_string(links.pulled_at->wall) + "/" +
          std::to_string(links.pulled_at->counter) + "/" + links.pulled_at->device;
  op.workspace_id = any.workspace_id;
  op.entity = "issues";
  op.entity_id = task_id;
  op.op = OpKind::Update;
  op.fields.push_back(FieldOp{"links", links.value, *links.pulled_at});
  op.at = *links.pulled_at;
  return op;
}

Status reconcile_links(sqlite::Connection& conn, const RowGroups& groups, ApplyState& state, const Timestamp& now) {
  for (const auto& [task_id, links] : state.links) {
    auto sp = TRY(Savepoint::begin(conn, "remote_links"));
    // Inside the lambda a failed TRY ends up in applied instead of leaving the function, so one
    // task's failure is logged and the others go on.
    auto applied = [&]() -> Result<bool> {
      auto wanted = TRY(resolve_links(conn, task_id, *links.value));
      if (!wanted) {
        if (links.pulled_at) TRY(park_op(conn, links_change(groups, task_id, links), now));
        return false;
      }
      bool changed = TRY(write_links(conn, task_id, *wanted, now));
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

}  // namespace

Result<ApplyState> apply_pulled_ops(const Store& store, const std::vector<SyncOp>& pulled) {
  auto lock = TRY(store.lock());
  sqlite::Connection& conn = lock.conn();
  std::vector<SyncOp> ops = TRY(read_parked_ops(conn));
  ApplyState state;
  if (ops.empty() && pulled.empty()) return state;
  std::set<std::string> seen;
  for (const SyncOp& op : ops) seen.insert(op.id);
  // Parked changes were entered first, so a pulled change with the same id is skipped, as is a
  // repeat within the pull itself.
  for (const SyncOp& op : pulled)
    if (seen.insert(op.id).second) ops.push_back(op);

  const Timestamp now = store.now();
  auto tx = TRY(Transaction::begin(conn));
  if (!pulled.empty()) TRY(fold_remote_clock(conn, std::ranges::max_element(pulled, {}, &SyncOp::at)->at));
  RowGroups groups;
  for (const SyncOp& op : ops) groups[RowKey{op.entity, op.entity_id}].push_back(op);

  TRY(apply_remote_rows(conn, groups, nullptr, state, now));
  // A row may wait on another that lands later in the same pull (a sub-task
  // on its parent, a reply on its comment): once more while rows still land.
  for (std::size_t pass = 0; state.landed && !state.waiting.empty() && pass < groups.size(); ++pass) {
    // The waiting keys are copied before the list is cleared, since apply_remote_rows fills it
    // again.
    std::set<RowKey> retry(state.waiting.begin(), state.waiting.end());
    state.waiting.clear();
    state.landed = false;
    TRY(apply_remote_rows(conn, groups, &retry, state, now));
  }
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
