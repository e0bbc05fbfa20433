// The texts are read and written with the records' own JSON readers and
// writers, so an id is replaced only where it stands for a user, never
// where the same characters happen to appear in a name or a query.
#include "core/records/user_references.hpp"

#include <variant>

#include "core/base/try.hpp"
#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "core/model/automation.hpp"
#include "core/model/sync.hpp"
#include "core/model/view.hpp"
#include "core/replica/entity_specs.hpp"
#include "core/store/query.hpp"
#include "core/store/settings.hpp"

namespace wenlo {

namespace {

struct Rename {
  std::string_view from, to;

  bool operator()(std::string& id) const {
    if (id != from) return false;
    id = std::string(to);
    return true;
  }
  bool operator()(std::optional<std::string>& id) const { return id && (*this)(*id); }
  template <class List>
  bool all(List& ids) const {
    bool changed = false;
    for (auto& id : ids) changed = (*this)(id) || changed;
    return changed;
  }

  bool operator()(Condition& c) const {
    auto* owned = std::get_if<condition::OwnedBy>(&c);
    return owned && (*this)(owned->user_id);
  }
  bool operator()(Action& a) const {
    auto* assign = std::get_if<action::Assign>(&a);
    return assign && (*this)(assign->user_id);
  }
  bool operator()(Filter& f) const {
    if (auto* assignee = std::get_if<filter::Assignee>(&f)) return all(assignee->in);
    if (auto* creator = std::get_if<filter::Creator>(&f)) return all(creator->in);
    return false;
  }
};

// id and the two JSON texts of a row that might name the user.
struct TwoTexts {
  std::string id, first, second;
};

Result<TwoTexts> row_to_two_texts(const sqlite::Row& row) {
  return TwoTexts{TRY(row.text(0)), TRY(row.text(1)), TRY(row.text(2))};
}

// The list read from its text, renamed; nullopt when unreadable or unchanged.
template <class T, class Read>
std::optional<std::vector<T>> renamed_list(const std::string& text, Read read, const Rename& rename) {
  auto value = json::parse(text);
  if (!value) return std::nullopt;
  auto list = read(*value);
  if (!list || !rename.all(*list)) return std::nullopt;
  return std::move(*list);
}

Status move_in_rules(sqlite::Connection& conn, const Rename& rename) {
  // instr() only narrows the rows to read; the rewrite itself goes through the readers.
  auto rules = TRY(query_all(conn,
                             "SELECT id, conditions, actions FROM automations "
                             "WHERE instr(conditions, ?1) > 0 OR instr(actions, ?1) > 0",
                             row_to_two_texts, rename.from));
  for (const TwoTexts& rule : rules) {
    auto conditions = renamed_list<Condition>(rule.first, json::from_value<std::vector<Condition>>, rename);
    auto actions = renamed_list<Action>(rule.second, json::from_value<std::vector<Action>>, rename);
    if (conditions)
      TRY(run_sql(conn, "UPDATE automations SET conditions = ?2 WHERE id = ?1", rule.id, json::to_text(*conditions)));
    if (actions)
      TRY(run_sql(conn, "UPDATE automations SET actions = ?2 WHERE id = ?1", rule.id, json::to_text(*actions)));
  }
  return {};
}

Status move_in_views(sqlite::Connection& conn, const Rename& rename) {
  auto views = TRY(query_all(conn, "SELECT id, spec, '' FROM views WHERE instr(spec, ?1) > 0", row_to_two_texts,
                             rename.from));
  for (const TwoTexts& view : views) {
    auto spec = json::from_text<ViewSpec>(view.first);
    if (!spec || !rename.all(spec->filters)) continue;
    TRY(run_sql(conn, "UPDATE views SET spec = ?2 WHERE id = ?1", view.id, json::to_text(*spec)));
  }
  return {};
}

// Entries not yet sent that name the old user: rows made here before the
// user became an account. Sent as they stand, peers would keep the old
// user where this device now has the account. The old user's own entries
// go: its row is gone here, and the account's row travels with the rows
// that name it.
Status move_in_unpushed_journal(sqlite::Connection& conn, const Rename& rename) {
  TRY(run_sql(conn, "DELETE FROM sync_ops WHERE pushed_at IS NULL AND entity = 'users' AND entity_id = ?1",
              rename.from));
  auto entries = TRY(query_all(conn,
                               "SELECT id, entity, payload FROM sync_ops WHERE pushed_at IS NULL "
                               "AND instr(payload, ?1) > 0",
                               row_to_two_texts, rename.from));
  for (const TwoTexts& e : entries) {
    const EntitySpec* spec = find_entity_spec(e.first);
    auto fields = json::from_text<std::vector<FieldOp>>(e.second);
    if (!spec || !fields) continue;
    bool changed = false;
    for (FieldOp& f : *fields) {
      bool names_a_user = std::ranges::any_of(
          spec->references, [&](const EntityRef& ref) { return ref.table == "users" && ref.key == f.field; });
      if (names_a_user && f.value.get() == json::Value(rename.from)) {
        f.value = json::Value(rename.to);
        changed = true;
      }
    }
    if (changed) TRY(run_sql(conn, "UPDATE sync_ops SET payload = ?2 WHERE id = ?1", e.id, json::to_text(*fields)));
  }
  return {};
}

}  // namespace

Status move_user_references(sqlite::Connection& conn, std::string_view old_id, std::string_view new_id) {
  Rename rename{old_id, new_id};
  TRY(move_in_rules(conn, rename));
  TRY(move_in_views(conn, rename));
  TRY(move_in_unpushed_journal(conn, rename));
  return run_sql(conn, "UPDATE settings SET value = ?3 WHERE key = ?1 AND value = ?2", setting::kLocalUserId, old_id,
                 new_id);
}

}  // namespace wenlo
