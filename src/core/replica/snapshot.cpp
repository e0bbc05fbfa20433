#include "core/replica/snapshot.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/base/try.hpp"
#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "core/store/query.hpp"
#include "core/store/stored_time.hpp"
#include "core/replica/entity_specs.hpp"
#include "core/replica/hlc.hpp"
#include "core/replica/journal.hpp"
#include "core/replica/merge.hpp"
#include "core/text/text_document.hpp"
#include "core/util/base64.hpp"

namespace wenlo {

namespace {

// The rows of each kind that belong to the workspace ?1.
struct SnapshotScope {
  std::string_view table;
  std::string_view where;
};
constexpr SnapshotScope kSnapshotScopes[] = {
    {"teams", "workspace_id = ?1"},
    {"workflow_states", "team_id IN (SELECT id FROM teams WHERE workspace_id = ?1)"},
    {"projects", "workspace_id = ?1"},
    {"cycles", "team_id IN (SELECT id FROM teams WHERE workspace_id = ?1)"},
    {"milestones", "project_id IN (SELECT id FROM projects WHERE workspace_id = ?1)"},
    {"labels", "workspace_id = ?1"},
    {"initiatives", "workspace_id = ?1"},
    {"views", "workspace_id = ?1"},
    {"templates", "workspace_id = ?1"},
    {"recurrences", "workspace_id = ?1"},
    {"issues", "workspace_id = ?1"},
    {"comments", "issue_id IN (SELECT id FROM issues WHERE workspace_id = ?1)"},
    {"time_entries", "issue_id IN (SELECT id FROM issues WHERE workspace_id = ?1)"},
    {"attachments", "workspace_id = ?1"},
};

struct SnapshotRow {
  std::string id;
  std::vector<FieldOp> fields;
};

// Each column once: required, then insert-only, then mutable.
std::vector<const ColumnSpec*> snapshot_columns(const EntitySpec& spec) {
  std::vector<const ColumnSpec*> out;
  for (auto group : {spec.required, spec.insert_only, spec.mutable_columns})
    for (const ColumnSpec& c : group)
      if (std::ranges::none_of(out, [&](const ColumnSpec* o) { return o->column == c.column; })) out.push_back(&c);
  return out;
}

Result<json::Value> column_json(const sqlite::Row& r, int i, const ColumnSpec& column) {
  const std::string type = TRY(r.text(i));
  if (type == "null") return json::Value(nullptr);
  switch (column.kind) {
    case ColumnKind::Integer: return json::Value(TRY(r.integer(i + 1)));
    case ColumnKind::Flag: return json::Value(TRY(r.integer(i + 1)) != 0);
    case ColumnKind::Timestamp: return json::Value(TRY(read_timestamp_column(r, i + 1)).to_text());
    case ColumnKind::Json: {
      auto parsed = json::parse(TRY(r.text(i + 1)));
      if (!parsed) return fail(CoreError::serialization(parsed.error()));
      return std::move(*parsed);
    }
    case ColumnKind::Text:
    case ColumnKind::Enumeration: break;
  }
  return json::Value(TRY(r.text(i + 1)));
}

Result<std::vector<SnapshotRow>> read_snapshot_rows(sqlite::Connection& conn, const EntitySpec& spec,
                                                    std::string_view where, std::string_view workspace_id) {
  const auto columns = snapshot_columns(spec);
  std::string sql = "SELECT id";
  for (const ColumnSpec* c : columns) sql += ", typeof(" + std::string(c->column) + "), " + std::string(c->column);
  sql += " FROM " + std::string(spec.table) + " WHERE " + std::string(where) + " ORDER BY id";
  return query_all(
      conn, sql,
      [&](const sqlite::Row& r) -> Result<SnapshotRow> {
        SnapshotRow row{TRY(r.text(0)), {}};
        for (std::size_t i = 0; i < columns.size(); ++i)
          row.fields.push_back(FieldOp{std::string(columns[i]->key),
                                       TRY(column_json(r, static_cast<int>(1 + 2 * i), *columns[i])), Hlc{}});
        return row;
      },
      workspace_id);
}

const json::Value* field_value(const SnapshotRow& row, std::string_view key) {
  for (const FieldOp& f : row.fields)
    if (f.field == key) return &*f.value;
  return nullptr;
}

// Parents ahead of the rows that name them (a sub-task's task, a reply's comment).
std::vector<SnapshotRow> parents_first(std::vector<SnapshotRow> rows, std::string_view key) {
  std::map<std::string, std::size_t> at;
  for (std::size_t i = 0; i < rows.size(); ++i) at[rows[i].id] = i;
  std::vector<std::size_t> order;
  std::vector<char> state(rows.size(), 0);  // 0 unvisited, 1 on the path, 2 placed
  for (std::size_t start = 0; start < rows.size(); ++start) {
    std::vector<std::size_t> chain;
    for (std::size_t i = start; state[i] == 0;) {
      state[i] = 1;
      chain.push_back(i);
      const json::Value* parent = field_value(rows[i], key);
      if (!parent || !parent->is_string()) break;
      auto it = at.find(parent->get<std::string>());
      if (it == at.end()) break;
      i = it->second;
    }
    for (auto i = chain.rbegin(); i != chain.rend(); ++i) {
      state[*i] = 2;
      order.push_back(*i);
    }
  }
  std::vector<SnapshotRow> out;
  for (std::size_t i : order) out.push_back(std::move(rows[i]));
  return out;
}

// A workspace's tags and links by task, read once rather than per task.
struct TaskSets {
  std::map<std::string, json::Value> labels;
  std::map<std::string, json::Value> links;
};

Result<std::pair<std::string, std::string>> row_to_text_pair(const sqlite::Row& r) {
  return std::pair{TRY(r.text(0)), TRY(r.text(1))};
}

Result<TaskSets> read_task_sets(sqlite::Connection& conn, std::string_view workspace_id) {
  TaskSets sets;
  auto labels = TRY(query_all(conn,
                              "SELECT l.issue_id, l.label_id FROM issue_labels l JOIN issues i ON i.id = l.issue_id "
                              "WHERE i.workspace_id = ?1 ORDER BY l.issue_id, l.label_id",
                              row_to_text_pair, workspace_id));
  for (auto& [task, label] : labels) {
    auto& list = sets.labels.try_emplace(task, json::Value::array()).first->second;
    list.push_back(std::move(label));
  }
  auto links = TRY(query_all(conn,
                             "SELECT r.from_issue_id, r.to_issue_id, r.kind FROM issue_relations r "
                             "JOIN issues i ON i.id = r.from_issue_id WHERE i.workspace_id = ?1 "
                             "ORDER BY r.from_issue_id, r.to_issue_id, r.kind",
                             [](const sqlite::Row& r) -> Result<std::pair<std::string, json::Value>> {
                               json::Value link = json::Value::object();
                               link["to"] = TRY(r.text(1));
                               link["kind"] = TRY(r.text(2));
                               return std::pair{TRY(r.text(0)), std::move(link)};
                             },
                             workspace_id));
  for (auto& [task, link] : links) {
    auto& list = sets.links.try_emplace(task, json::Value::array()).first->second;
    list.push_back(std::move(link));
  }
  return sets;
}

Status add_task_extras(sqlite::Connection& conn, const TaskSets& sets, SnapshotRow& row) {
  struct Description {
    std::string text;
    std::optional<sqlite::Bytes> state;
  };
  auto description = TRY(require_row(
      query_first(conn, "SELECT description, description_state IS NULL, description_state FROM issues WHERE id = ?1",
                  [](const sqlite::Row& r) -> Result<Description> {
                    Description d{TRY(r.text(0)), std::nullopt};
                    if (!TRY(r.flag(1))) d.state = TRY(r.blob(2));
                    return d;
                  },
                  row.id),
      sqlite::no_rows_error()));
  if (!description.text.empty()) {
    // A task whose document was never stored sends one built from its text the
    // way every replica builds it.
    const auto& state = description.state;
    TextBytes bytes = state && !state->empty() ? TextBytes(state->begin(), state->end())
                                               : encode_document(document_from_text(description.text));
    row.fields.push_back(FieldOp{"descriptionUpdate", base64_encode(bytes), Hlc{}});
  }
  if (auto it = sets.labels.find(row.id); it != sets.labels.end())
    row.fields.push_back(FieldOp{"labelIds", it->second, Hlc{}});
  if (auto it = sets.links.find(row.id); it != sets.links.end())
    row.fields.push_back(FieldOp{"links", it->second, Hlc{}});
  return {};
}

Status add_goal_projects(sqlite::Connection& conn, SnapshotRow& row) {
  auto projects = TRY(query_all(
      conn, "SELECT project_id FROM initiative_projects WHERE initiative_id = ?1 ORDER BY project_id", text_column,
      row.id));
  row.fields.push_back(FieldOp{"projects", json::Value(projects), Hlc{}});
  return {};
}

struct Snapshot {
  std::string workspace_id;
  std::vector<std::pair<std::string_view, SnapshotRow>> rows;  // (entity, row)
  std::vector<std::string> users;  // named by the rows, in order of first mention
  std::set<std::string> seen_users;

  void note_users(const EntitySpec& spec, const SnapshotRow& row) {
    for (const EntityRef& ref : spec.references) {
      if (ref.table != "users") continue;
      const json::Value* v = field_value(row, ref.key);
      if (v && v->is_string() && seen_users.insert(v->get<std::string>()).second) users.push_back(v->get<std::string>());
    }
  }
};

Result<std::vector<SnapshotRow>> read_user_rows(sqlite::Connection& conn, const std::vector<std::string>& ids) {
  const EntitySpec& spec = *find_entity_spec("users");
  std::vector<SnapshotRow> out;
  for (const std::string& id : ids) {
    // A user who is not stored here is left out.
    auto found = TRY(read_snapshot_rows(conn, spec, "id = ?1", id));
    for (auto& row : found) out.push_back(std::move(row));
  }
  return out;
}

Result<std::uint64_t> journal_snapshot(sqlite::Connection& conn, Snapshot& snapshot) {
  auto users = TRY(read_user_rows(conn, snapshot.users));
  std::uint64_t written = 0;
  auto write = [&](std::string_view entity, SnapshotRow& row) -> Status {
    // The entry's own clock is drawn as it is written, like every local
    // entry's; a field known to the journal keeps the clock it holds.
    Hlc at = TRY(next_hlc(conn));
    const auto held = TRY(held_clocks(conn, entity, row.id));
    for (FieldOp& f : row.fields) {
      auto it = held.find(f.field);
      f.at = it == held.end() ? at : it->second;
    }
    TRY(record_sync_op(conn, snapshot.workspace_id, entity, row.id, OpKind::Insert, std::move(row.fields), at));
    ++written;
    return {};
  };
  for (SnapshotRow& row : users) TRY(write("users", row));
  for (auto& [entity, row] : snapshot.rows) TRY(write(entity, row));
  return written;
}

Result<Snapshot> read_snapshot(sqlite::Connection& conn, std::string_view workspace_id) {
  Snapshot snapshot{std::string(workspace_id), {}, {}, {}};
  const TaskSets sets = TRY(read_task_sets(conn, workspace_id));
  for (const SnapshotScope& scope : kSnapshotScopes) {
    const EntitySpec& spec = *find_entity_spec(scope.table);
    auto rows = TRY(read_snapshot_rows(conn, spec, scope.where, workspace_id));
    if (scope.table == "issues" || scope.table == "comments") rows = parents_first(std::move(rows), "parentId");
    for (SnapshotRow& row : rows) {
      if (scope.table == "issues") TRY(add_task_extras(conn, sets, row));
      if (scope.table == "initiatives") TRY(add_goal_projects(conn, row));
      snapshot.note_users(spec, row);
      snapshot.rows.emplace_back(spec.table, std::move(row));
    }
  }
  return snapshot;
}

// FNV-1a, 64 bits: enough to tell two replicas apart from outside.
struct Fnv {
  std::uint64_t h = 1469598103934665603ull;
  void add(std::string_view text) {
    for (unsigned char c : text) {
      h ^= c;
      h *= 1099511628211ull;
    }
    h ^= 0xff;  // ends each piece, so "ab","c" differs from "a","bc"
    h *= 1099511628211ull;
  }
};

}  // namespace

Result<std::uint64_t> export_workspace_snapshot(const Store& store, std::string_view workspace_id) {
  return in_transaction(store, [&](sqlite::Connection& conn) -> Result<std::uint64_t> {
    Snapshot snapshot = TRY(read_snapshot(conn, workspace_id));
    return journal_snapshot(conn, snapshot);
  });
}

Result<WorkspaceDigest> workspace_digest(const Store& store, std::string_view workspace_id) {
  return in_transaction(store, [&](sqlite::Connection& conn) -> Result<WorkspaceDigest> {
    Snapshot snapshot = TRY(read_snapshot(conn, workspace_id));
    auto users = TRY(read_user_rows(conn, snapshot.users));
    std::vector<std::pair<std::string, std::string>> lines;  // (entity and id, fields)
    auto add = [&](std::string_view entity, SnapshotRow& row) -> Status {
      std::map<std::string, std::string> fields;
      for (const FieldOp& f : row.fields)
        if (f.field != "descriptionUpdate") fields[f.field] = json::write(f.value.get());
      if (entity == "issues") {
        // The text, not the document's encoding, which differs by its history.
        auto text = TRY(query_first(conn, "SELECT description FROM issues WHERE id = ?1", text_column, row.id));
        fields["description"] = text.value_or("");
      }
      std::string joined;
      for (const auto& [k, v] : fields) joined += k + "=" + v + ";";
      lines.emplace_back(std::string(entity) + "/" + row.id, std::move(joined));
      return {};
    };
    for (SnapshotRow& row : users) TRY(add("users", row));
    // The workspace row itself differs by design: its name and slug are each device's own.
    for (auto& [entity, row] : snapshot.rows)
      if (entity != "workspaces") TRY(add(entity, row));
    std::ranges::sort(lines);
    Fnv fnv;
    for (const auto& [key, fields] : lines) {
      fnv.add(key);
      fnv.add(fields);
    }
    return WorkspaceDigest{fnv.h, lines.size()};
  });
}

}  // namespace wenlo
