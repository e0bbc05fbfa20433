// The snapshot reads each kind's rows once, in id order, and writes each
// row's entry as it reads it. What a row needs from other tables (its tags,
// links, projects and the clocks its fields hold) is read by a second
// statement in the same order and taken as the rows go by. Two orders differ
// from the reading order, and each entry's clock and journal row make up for
// them: the users the rows name go first, so their places are set aside
// before the first row; and a sub-task or reply read before its parent makes
// the parent's place be drawn just ahead of its own.
#include "core/replica/snapshot.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/base/try.hpp"
#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "core/model/sync.hpp"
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

// The rows of each kind that belong to the workspace ?1, in the replication table's order.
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

// The users the rows name, each once: ?1 is a JSON array of their ids in the
// order first named; `rank` is a user's place in that order among those stored.
constexpr std::string_view kNamedUsers =
    "(SELECT u.*, row_number() OVER (ORDER BY n.key) - 1 AS rank FROM json_each(?1) n JOIN users u ON u.id = n.value)";

// A clock of the snapshot and its place among them, which is also its
// entry's place in the journal's rows.
struct Placed {
  Hlc at;
  std::uint64_t place = 0;
};

// The snapshot's clocks: the first drawn as any local entry's, each next one
// just past the one before, as the journal would draw it.
class SnapshotClock {
 public:
  static Result<SnapshotClock> start(sqlite::Connection& conn) { return SnapshotClock(conn, TRY(next_hlc(conn))); }
  Placed next() {
    if (drawn_ > 0) last_ = advance_hlc(last_, conn_.now().unix_millis(), last_.device);
    return Placed{last_, drawn_++};
  }

 private:
  SnapshotClock(sqlite::Connection& conn, Hlc first) : conn_(conn), last_(std::move(first)) {}
  sqlite::Connection& conn_;
  Hlc last_;
  std::uint64_t drawn_ = 0;
};

// Each column once: required, then insert-only, then mutable.
std::vector<const ColumnSpec*> snapshot_columns(const EntitySpec& spec) {
  std::vector<const ColumnSpec*> out;
  for (auto group : {spec.required, spec.insert_only, spec.mutable_columns})
    for (const ColumnSpec& c : group)
      if (std::ranges::none_of(out, [&](const ColumnSpec* o) { return o->column == c.column; })) out.push_back(&c);
  return out;
}

// A row's fields as JSON texts in the order its entry carries them. The
// slots keep their buffers from one row to the next.
class RowFields {
 public:
  struct Field {
    std::string_view key;
    std::string value;
  };
  void clear() { size_ = 0; }
  std::string& add(std::string_view key) {
    if (size_ == slots_.size()) slots_.emplace_back();
    Field& f = slots_[size_++];
    f.key = key;
    f.value.clear();
    return f.value;
  }
  std::span<const Field> all() const { return {slots_.data(), size_}; }

 private:
  std::vector<Field> slots_;
  std::size_t size_ = 0;
};

// Column i holds typeof(column), column i + 1 the value.
Status write_column(std::string& out, const sqlite::Row& r, int i, const ColumnSpec& column) {
  json::TextWriter w(out);
  if (TRY(r.text_view(i)) == "null") {
    w.null();
    return {};
  }
  switch (column.kind) {
    case ColumnKind::Integer: w.integer(TRY(r.integer(i + 1))); return {};
    case ColumnKind::Flag: w.boolean(TRY(r.integer(i + 1)) != 0); return {};
    case ColumnKind::Timestamp: w.timestamp(TRY(read_timestamp_column(r, i + 1))); return {};
    case ColumnKind::Json: {
      auto parsed = json::parse(TRY(r.text_view(i + 1)));
      if (!parsed) return fail(CoreError::serialization(parsed.error()));
      w.value(*parsed);
      return {};
    }
    case ColumnKind::Text:
    case ColumnKind::Enumeration: break;
  }
  w.string(TRY(r.text_view(i + 1)));
  return {};
}

// A statement whose rows are ordered by their first column, read beside
// another in the same order: each row's matches are taken as it goes by.
class KeyedRows {
 public:
  template <class... A>
  static Result<KeyedRows> open(sqlite::Connection& conn, std::string_view sql, const A&... args) {
    return KeyedRows(TRY(prepare_bound(conn, sql, args...)));
  }
  // Hands `take` each row keyed `key`, passing over those keyed before it.
  template <class F>
  Status each(std::string_view key, F take) {
    if (!started_) TRY(step());
    started_ = true;
    while (row_) {
      const std::string_view at = TRY(row_->text_view(0));
      if (at > key) break;
      if (at == key) TRY(take(*row_));
      TRY(step());
    }
    return {};
  }

 private:
  explicit KeyedRows(sqlite::Statement st) : st_(std::move(st)) {}
  Status step() {
    row_ = TRY(st_.next());
    return {};
  }
  sqlite::Statement st_;
  std::optional<sqlite::Row> row_;  // stepped only once the object stays put
  bool started_ = false;
};

// JSON text of a list read beside the rows: the elements each row takes.
template <class F>
Result<std::optional<std::string>> list_of(KeyedRows& rows, std::string_view id, F element) {
  std::optional<std::string> out;
  TRY(rows.each(id, [&](const sqlite::Row& r) -> Status {
    if (!out) out.emplace("[");
    else *out += ',';
    return element(*out, r);
  }));
  if (out) *out += ']';
  return out;
}

Status string_element(std::string& out, const sqlite::Row& r) {
  json::TextWriter::append_string(out, TRY(r.text_view(1)));
  return {};
}

Status link_element(std::string& out, const sqlite::Row& r) {
  out += "{\"to\":";
  json::TextWriter::append_string(out, TRY(r.text_view(1)));
  out += ",\"kind\":";
  json::TextWriter::append_string(out, TRY(r.text_view(2)));
  out += '}';
  return {};
}

// A task's tags and outgoing links, read beside the tasks.
struct TaskSets {
  KeyedRows labels;
  KeyedRows links;

  static Result<TaskSets> open(sqlite::Connection& conn, std::string_view workspace_id) {
    return TaskSets{
        TRY(KeyedRows::open(conn,
                            "SELECT l.issue_id, l.label_id FROM issue_labels l JOIN issues i ON i.id = l.issue_id "
                            "WHERE i.workspace_id = ?1 ORDER BY l.issue_id, l.label_id",
                            workspace_id)),
        TRY(KeyedRows::open(conn,
                            "SELECT r.from_issue_id, r.to_issue_id, r.kind FROM issue_relations r "
                            "JOIN issues i ON i.id = r.from_issue_id WHERE i.workspace_id = ?1 "
                            "ORDER BY r.from_issue_id, r.to_issue_id, r.kind",
                            workspace_id))};
  }
};

// What one row of a kind hands the sink.
struct SnapshotRow {
  std::string_view id;
  const RowFields& fields;
  std::optional<std::string_view> description;  // a task's plain text
  std::int64_t rank = -1;                       // a named user's place among them
};

// Where the rows go: the journal, or the digest.
class SnapshotSink {
 public:
  virtual ~SnapshotSink() = default;
  // Before the rows of a kind; `where` picks them as it does for the reader.
  virtual Status begin_kind(const EntitySpec& spec, std::string_view where) = 0;
  // Answers the row's place in the order of the entries.
  virtual Result<std::uint64_t> row(const EntitySpec& spec, const SnapshotRow& row) = 0;
};

// Reads every row of the workspace into the sink, kind by kind, then the
// users the rows name.
class SnapshotReader {
 public:
  SnapshotReader(sqlite::Connection& conn, std::string_view workspace_id, SnapshotSink& sink)
      : conn_(conn), workspace_id_(workspace_id), sink_(sink) {}

  Status read() {
    auto sets = TRY(TaskSets::open(conn_, workspace_id_));
    auto projects = TRY(KeyedRows::open(conn_,
                                        "SELECT p.initiative_id, p.project_id FROM initiative_projects p "
                                        "JOIN initiatives g ON g.id = p.initiative_id WHERE g.workspace_id = ?1 "
                                        "ORDER BY p.initiative_id, p.project_id",
                                        workspace_id_));
    for (const SnapshotScope& scope : kSnapshotScopes) {
      const EntitySpec& spec = *find_entity_spec(scope.table);
      const bool tasks = spec.table == "issues";
      TRY(sink_.begin_kind(spec, scope.where));
      TRY(read_kind(spec, spec.table, scope.where,
                    tasks ? ", description, description_state IS NULL, description_state" : "", workspace_id_,
                    [&](std::string_view id, const sqlite::Row& r, int extra) -> Result<SnapshotRow> {
                      std::optional<std::string_view> description;
                      if (tasks) description = TRY(add_task_extras(sets, id, r, extra));
                      if (spec.table == "initiatives")
                        fields_.add("projects") = TRY(list_of(projects, id, string_element)).value_or("[]");
                      return SnapshotRow{id, fields_, description};
                    }));
    }
    return read_users();
  }

 private:
  // The kind's rows in id order, each as its fields and what `complete` adds
  // from the `extra` columns after them.
  template <class F>
  Status read_kind(const EntitySpec& spec, std::string_view from, std::string_view where, std::string_view extra,
                   const std::string& arg, F complete) {
    const auto columns = snapshot_columns(spec);
    std::vector<int> user_columns;  // the columns naming users, in the order of the references
    for (const EntityRef& ref : spec.references)
      for (std::size_t i = 0; i < columns.size(); ++i)
        if (ref.table == "users" && columns[i]->key == ref.key) user_columns.push_back(static_cast<int>(1 + 2 * i));
    std::string sql = "SELECT id";
    for (const ColumnSpec* c : columns) sql += ", typeof(" + std::string(c->column) + "), " + std::string(c->column);
    sql += std::string(extra) + " FROM " + std::string(from) + " WHERE " + std::string(where) + " ORDER BY id";
    auto st = TRY(prepare_bound(conn_, sql, arg));
    const int extra_at = static_cast<int>(1 + 2 * columns.size());
    while (auto row = TRY(st.next())) {
      const sqlite::Row& r = *row;
      fields_.clear();
      for (std::size_t i = 0; i < columns.size(); ++i)
        TRY(write_column(fields_.add(columns[i]->key), r, static_cast<int>(1 + 2 * i), *columns[i]));
      const SnapshotRow completed = TRY(complete(TRY(r.text_view(0)), r, extra_at));
      const std::uint64_t place = TRY(sink_.row(spec, completed));
      for (int at : user_columns) TRY(note_user(r, at, place));
    }
    return {};
  }

  // Answers the task's plain text.
  Result<std::string_view> add_task_extras(TaskSets& sets, std::string_view id, const sqlite::Row& r, int at) {
    const std::string_view text = TRY(r.text_view(at));
    if (!text.empty()) {
      // A task whose document was never stored sends one built from its text
      // the way every replica builds it.
      std::optional<sqlite::Bytes> state;
      if (!TRY(r.flag(at + 1))) state = TRY(r.blob(at + 2));
      const TextBytes bytes = state && !state->empty() ? std::move(*state) : encode_document(document_from_text(text));
      json::TextWriter(fields_.add("descriptionUpdate")).string(base64_encode(bytes));
    }
    if (auto labels = TRY(list_of(sets.labels, id, string_element))) fields_.add("labelIds") = std::move(*labels);
    if (auto links = TRY(list_of(sets.links, id, link_element))) fields_.add("links") = std::move(*links);
    return text;
  }

  // Users go in the order the entries first name them: by the place of the
  // first entry naming them, then by the order of the references within it.
  Status note_user(const sqlite::Row& r, int at, std::uint64_t place) {
    if (TRY(r.text_view(at)) == "null") return {};
    const std::pair<std::uint64_t, std::size_t> first{place, notes_++};
    auto [it, fresh] = named_users_.try_emplace(std::string(TRY(r.text_view(at + 1))), first);
    if (!fresh && first < it->second) it->second = first;
    return {};
  }

  Status read_users() {
    if (named_users_.empty()) return {};
    std::vector<std::pair<std::pair<std::uint64_t, std::size_t>, std::string_view>> order;
    for (const auto& [id, first] : named_users_) order.emplace_back(first, id);
    std::ranges::sort(order);
    json::Value ids = json::Value::array();
    for (const auto& [first, id] : order) ids.push_back(std::string(id));
    const EntitySpec& spec = *find_entity_spec("users");
    TRY(sink_.begin_kind(spec, {}));
    // A user who is not stored here is left out.
    return read_kind(spec, kNamedUsers, "1", ", rank", json::write(ids),
                     [&](std::string_view id, const sqlite::Row& r, int at) -> Result<SnapshotRow> {
                       return SnapshotRow{id, fields_, std::nullopt, TRY(r.integer(at))};
                     });
  }

  sqlite::Connection& conn_;
  std::string workspace_id_;
  SnapshotSink& sink_;
  RowFields fields_;
  // Each named user's first naming: (place, order of noting).
  std::unordered_map<std::string, std::pair<std::uint64_t, std::size_t>> named_users_;
  std::size_t notes_ = 0;
};

// Parents ahead of the rows that name them (a sub-task's task, a reply's
// comment). Rows are read in id order; the first row of a family read draws
// the clocks of its parents not yet placed just ahead of its own, and they
// keep those clocks until they are read.
class ParentsFirst {
 public:
  static Result<ParentsFirst> read(sqlite::Connection& conn, const EntitySpec& spec, std::string_view where,
                                   std::string_view workspace_id) {
    ParentsFirst order;
    auto self = std::ranges::find(spec.references, spec.table, &EntityRef::table);
    if (self == spec.references.end()) return order;
    const auto columns = snapshot_columns(spec);
    auto column = std::ranges::find_if(columns, [&](const ColumnSpec* c) { return c->key == self->key; });
    if (column == columns.end()) return order;
    const std::string parent((*column)->column), table(spec.table), scope(where);
    // Only parents of the snapshot count.
    auto st = TRY(prepare_bound(conn,
                                "SELECT id, " + parent + " FROM " + table + " WHERE " + scope + " AND " + parent +
                                    " IN (SELECT id FROM " + table + " WHERE " + scope + ")",
                                workspace_id));
    while (auto r = TRY(st.next())) order.parents_.emplace(TRY(r->text(0)), TRY(r->text(1)));
    return order;
  }

  Placed place(std::string_view id, SnapshotClock& clock) {
    if (parents_.empty()) return clock.next();
    const std::string key(id);
    if (auto early = early_.find(key); early != early_.end()) {
      Placed at = early->second;
      early_.erase(early);
      return at;
    }
    std::vector<std::string> chain;
    for (std::string i = key; placed_.insert(i).second;) {
      chain.push_back(i);
      auto parent = parents_.find(i);
      if (parent == parents_.end()) break;
      i = parent->second;
    }
    // The chain ends with this row: its parents go first, the farthest first.
    for (auto i = chain.rbegin(); i + 1 < chain.rend(); ++i) early_.emplace(*i, clock.next());
    return clock.next();
  }

 private:
  std::unordered_map<std::string, std::string> parents_;  // rows whose parent is in the snapshot
  std::unordered_set<std::string> placed_;
  std::unordered_map<std::string, Placed> early_;  // placed ahead of being read
};

// {"field":key,"value":value,"at":clock}, as a FieldOp is written.
void append_field_op(std::string& out, std::string_view key, std::string_view value, std::string_view at) {
  out += "{\"field\":";
  json::TextWriter::append_string(out, key);
  out += ",\"value\":";
  out += value;
  out += ",\"at\":";
  out += at;
  out += '}';
}

// Writes each row as its insert entry as it comes.
class JournalSink final : public SnapshotSink {
 public:
  JournalSink(sqlite::Connection& conn, std::string_view workspace_id, SnapshotClock clock,
              std::vector<Placed> user_clocks, std::int64_t first_row)
      : conn_(conn),
        workspace_id_(workspace_id),
        clock_(std::move(clock)),
        user_clocks_(std::move(user_clocks)),
        first_row_(first_row) {}

  Status begin_kind(const EntitySpec& spec, std::string_view where) override {
    entries_.reset();
    field_clocks_.reset();
    entries_.emplace(TRY(KeyedRows::open(conn_,
                                         "SELECT entity_id, payload, hlc_wall, hlc_counter, device_id FROM sync_ops "
                                         "WHERE entity = ?1 ORDER BY entity_id",
                                         spec.table)));
    field_clocks_.emplace(TRY(KeyedRows::open(conn_,
                                              "SELECT entity_id, field, hlc_wall, hlc_counter, device_id "
                                              "FROM sync_field_clocks WHERE entity = ?1 ORDER BY entity_id",
                                              spec.table)));
    parents_ = ParentsFirst();
    if (!where.empty()) parents_ = TRY(ParentsFirst::read(conn_, spec, where, workspace_id_));
    return {};
  }

  Result<std::uint64_t> row(const EntitySpec& spec, const SnapshotRow& row) override {
    const Placed placed = row.rank >= 0 ? user_clocks_.at(static_cast<std::size_t>(row.rank))
                                        : parents_.place(row.id, clock_);
    // A field known to the journal keeps the clock it holds.
    held_.clear();
    TRY(entries_->each(row.id, [&](const sqlite::Row& r) -> Status {
      hold_entry_clocks(held_, TRY(r.text_view(1)), TRY(clock_of(r)));
      return {};
    }));
    TRY(field_clocks_->each(row.id, [&](const sqlite::Row& r) -> Status {
      hold_field_clock(held_, TRY(r.text_view(1)), TRY(clock_of(r)));
      return {};
    }));
    payload_.assign(1, '[');
    for (const RowFields::Field& f : row.fields.all()) {
      if (payload_.size() > 1) payload_ += ',';
      auto held = held_.find(f.key);
      append_field_op(payload_, f.key, f.value, clock_text_.of(held == held_.end() ? placed.at : held->second));
    }
    payload_ += ']';
    TRY(record_sync_entry(conn_, workspace_id_, spec.table, row.id, OpKind::Insert, payload_, placed.at,
                          first_row_ + static_cast<std::int64_t>(placed.place)));
    ++written_;
    return placed.place;
  }

  std::uint64_t written() const { return written_; }

 private:
  // Columns 2 to 4: hlc_wall, hlc_counter, device_id.
  static Result<Hlc> clock_of(const sqlite::Row& r) {
    return Hlc{TRY(r.integer(2)), TRY(r.uint32(3)), TRY(r.text(4))};
  }

  sqlite::Connection& conn_;
  std::string workspace_id_;
  SnapshotClock clock_;
  std::vector<Placed> user_clocks_;
  std::int64_t first_row_;
  std::optional<KeyedRows> entries_;
  std::optional<KeyedRows> field_clocks_;
  ParentsFirst parents_;
  HeldClocks held_;
  ClockText clock_text_;
  std::string payload_;
  std::uint64_t written_ = 0;
};

// Each row as its fields' texts, for a hash over them.
class DigestSink final : public SnapshotSink {
 public:
  Status begin_kind(const EntitySpec&, std::string_view) override { return {}; }

  Result<std::uint64_t> row(const EntitySpec& spec, const SnapshotRow& row) override {
    std::map<std::string_view, std::string_view> fields;
    for (const RowFields::Field& f : row.fields.all())
      if (f.key != "descriptionUpdate") fields[f.key] = f.value;
    // The text, not the document's encoding, which differs by its history.
    if (row.description) fields["description"] = *row.description;
    std::string joined;
    for (const auto& [k, v] : fields) {
      joined += k;
      joined += '=';
      joined += v;
      joined += ';';
    }
    lines_.emplace_back(std::string(spec.table) + "/" + std::string(row.id), std::move(joined));
    return 0;
  }

  WorkspaceDigest digest() {
    std::ranges::sort(lines_);
    Fnv fnv;
    for (const auto& [key, fields] : lines_) {
      fnv.add(key);
      fnv.add(fields);
    }
    return WorkspaceDigest{fnv.h, lines_.size()};
  }

 private:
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
  std::vector<std::pair<std::string, std::string>> lines_;  // (entity and id, fields)
};

}  // namespace

Result<std::uint64_t> export_workspace_snapshot(const Store& store, std::string_view workspace_id) {
  return in_transaction(store, [&](sqlite::Connection& conn) -> Result<std::uint64_t> {
    auto clock = TRY(SnapshotClock::start(conn));
    // The users' clocks come first: as many as are stored, however many the rows name.
    const auto users = TRY(conn.query_integer("SELECT count(*) FROM users"));
    std::vector<Placed> user_clocks;
    for (std::int64_t i = 0; i < users; ++i) user_clocks.push_back(clock.next());
    const auto last_row = TRY(conn.query_integer("SELECT coalesce(max(rowid), 0) FROM sync_ops"));
    JournalSink sink(conn, workspace_id, std::move(clock), std::move(user_clocks), last_row + 1);
    TRY(SnapshotReader(conn, workspace_id, sink).read());
    return sink.written();
  });
}

Result<WorkspaceDigest> workspace_digest(const Store& store, std::string_view workspace_id) {
  return in_transaction(store, [&](sqlite::Connection& conn) -> Result<WorkspaceDigest> {
    DigestSink sink;
    TRY(SnapshotReader(conn, workspace_id, sink).read());
    return sink.digest();
  });
}

}  // namespace wenlo
