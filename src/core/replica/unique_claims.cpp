#include "core/replica/unique_claims.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/base/try.hpp"
#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "core/log/log.hpp"
#include "core/sqlite/query.hpp"
#include "core/replica/hlc.hpp"
#include "core/replica/journal.hpp"
#include "core/replica/merge.hpp"

namespace wenlo {

namespace {

constexpr UniqueClaim kClaims[] = {
    {"labels", "name", "name", "workspace_id"},
    {"teams", "key", "key", "workspace_id"},
    {"issues", "number", "number", "team_id"},
    {"cycles", "number", "number", "team_id"},
};

Result<std::optional<std::string>> holder_of(sqlite::Connection& conn, const UniqueClaim& claim,
                                             std::string_view id, const SqlValue& value,
                                             std::string_view scope_value) {
  auto st = TRY(conn.prepare_cached("SELECT id FROM " + std::string(claim.table) + " WHERE " +
                                    std::string(claim.scope) + " = ?1 AND " + std::string(claim.column) +
                                    " = ?2 AND id <> ?3 LIMIT 1"));
  TRY(st.bind(1, scope_value));
  TRY(bind_sql_value(st, 2, value));
  TRY(st.bind(3, id));
  auto rows = TRY(st.all(text_column));
  if (rows.empty()) return std::optional<std::string>();
  return std::optional<std::string>(std::move(rows.front()));
}

// The id's letters and digits, upper-cased, as a key's tail is made of.
std::string id_tail(std::string_view id) {
  std::string out;
  for (char c : id)
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
      out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return out;
}

// Replacements in the order tried, each made from the row's own id so that
// every device makes the same one.
std::vector<std::string> replacements(const UniqueClaim& claim, std::string_view id, const std::string& value) {
  if (claim.key == "key") {
    const std::string tail = id_tail(id) + "XXXXXX";
    return {value.substr(0, 4) + tail.substr(0, 2), value.substr(0, 2) + tail.substr(0, 4),
            value.substr(0, 1) + tail.substr(0, 5)};
  }
  return {value + " " + std::string(id.substr(0, 4)), value + " " + std::string(id.substr(0, 8)),
          value + " " + std::string(id)};
}

Result<SqlValue> replacement_for(sqlite::Connection& conn, const UniqueClaim& claim, std::string_view id,
                                 const SqlValue& value, std::string_view scope_value) {
  // A number: the next after the highest of the team.
  if (claim.key == "number") {
    auto next = TRY(query_first(conn,
                                "SELECT COALESCE(MAX(number), 0) + 1 FROM " + std::string(claim.table) +
                                    " WHERE team_id = ?1",
                                integer_column, scope_value));
    return SqlValue(next.value_or(1));
  }
  const auto* text = std::get_if<std::string>(&value);
  const std::string base = text ? *text : std::string();
  std::vector<std::string> tried = replacements(claim, id, base);
  for (const std::string& candidate : tried)
    if (!TRY(holder_of(conn, claim, id, candidate, scope_value))) return SqlValue(candidate);
  return SqlValue(tried.back());
}

// The yielding row's new value, journalled as this device's change. Its
// field must outrank the claim it answers, also one stamped further ahead
// than this device lets its own clock go: then the field carries the clock
// just past that claim (its entry keeps this device's clock), and the clock
// is kept here so no older value replaces it.
Status journal_claim(sqlite::Connection& conn, const UniqueClaim& claim, std::string_view workspace_id,
                     std::string_view id, const SqlValue& value, const Hlc& answered) {
  json::Value v = std::visit(
      [](const auto& x) -> json::Value {
        if constexpr (std::is_same_v<std::decay_t<decltype(x)>, std::nullptr_t>) {
          return nullptr;
        } else {
          return x;
        }
      },
      value);
  const Hlc at = TRY(next_hlc(conn));
  Hlc field_at = at;
  if (!(answered < at)) {
    field_at = advance_hlc(answered, answered.wall, at.device);
    TRY(keep_field_clock(conn, claim.table, id, claim.key, field_at));
  }
  std::vector<FieldOp> fields{FieldOp{std::string(claim.key), std::move(v), field_at}};
  return record_sync_op(conn, workspace_id, claim.table, id, OpKind::Update, std::move(fields), at);
}

Status write_claim(sqlite::Connection& conn, const UniqueClaim& claim, std::string_view workspace_id,
                   std::string_view id, const SqlValue& value, const Hlc& answered) {
  auto st = TRY(conn.prepare_cached("UPDATE " + std::string(claim.table) + " SET " + std::string(claim.column) +
                                    " = ?2 WHERE id = ?1"));
  TRY(st.bind(1, id));
  TRY(bind_sql_value(st, 2, value));
  TRY(st.run());
  return journal_claim(conn, claim, workspace_id, id, value, answered);
}

}  // namespace

const UniqueClaim* find_claim(std::string_view table, std::string_view key) {
  for (const UniqueClaim& c : kClaims)
    if (c.table == table && c.key == key) return &c;
  return nullptr;
}

Result<SqlValue> settle_claim(sqlite::Connection& conn, const UniqueClaim& claim, std::string_view workspace_id,
                              std::string_view id, const SqlValue& value, std::string_view scope_value,
                              const Hlc& at) {
  auto holder = TRY(holder_of(conn, claim, id, value, scope_value));
  if (!holder) return value;
  const auto held = TRY(held_clocks(conn, claim.table, *holder));
  const auto held_at = held.find(std::string(claim.key));
  log::info(log::target::kStore, "two rows claim one value; the older claim keeps it",
            {{"entity", claim.table}, {"id", id}, {"holder", *holder}, {"field", claim.key}});
  // A holder without a known clock has held it longest.
  const bool incoming_yields = held_at == held.end() || held_at->second < at;
  if (incoming_yields) {
    auto replacement = TRY(replacement_for(conn, claim, id, value, scope_value));
    TRY(journal_claim(conn, claim, workspace_id, id, replacement, at));
    return replacement;
  }
  auto replacement = TRY(replacement_for(conn, claim, *holder, value, scope_value));
  TRY(write_claim(conn, claim, workspace_id, *holder, replacement, held_at->second));
  return value;
}

}  // namespace wenlo
