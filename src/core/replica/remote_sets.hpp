// The parts of a pulled task or goal that no column holds: its tag set, its
// projects, its outgoing links (each replaced whole) and its description,
// merged as a text document. All run inside the pull's transaction.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/base/timestamp.hpp"
#include "core/json/value.hpp"
#include "core/sqlite/sqlite.hpp"
#include "core/text/text_document.hpp"

namespace wenlo {

// Where a row named by a change stands here.
enum class RowPresence : std::uint8_t { Here, Deleted, NotYet };
Result<RowPresence> row_presence(sqlite::Connection& conn, std::string_view table, std::string_view id);

// The statements of one link set: a task's tags or a goal's projects.
struct IdSet {
  std::string_view field;
  std::string_view target_table;
  std::string_view read_sql;    // current ids of owner ?1
  std::string_view clear_sql;   // removes owner ?1's links
  std::string_view insert_sql;  // adds (owner ?1, id ?2)
};
extern const IdSet kLabelSet;
extern const IdSet kProjectSet;

// The ids of the value that name rows here, in text order; nullopt while
// one of them names a row that has not arrived yet (it must wait for it).
// Ids of deleted rows are left out.
Result<std::optional<std::vector<std::string>>> resolve_id_set(sqlite::Connection& conn, const IdSet& set,
                                                               const json::Value& value);
// Replaces the owner's links when they differ; answers whether they did.
Result<bool> write_id_set(sqlite::Connection& conn, const IdSet& set, std::string_view owner_id,
                          const std::vector<std::string>& ids);

// A task's wanted outgoing links, or nullopt while a linked task has not arrived.
struct LinkPair {
  std::string to;
  std::string kind;
  friend auto operator<=>(const LinkPair&, const LinkPair&) = default;
};
Result<std::optional<std::vector<LinkPair>>> resolve_links(sqlite::Connection& conn, std::string_view task_id,
                                                           const json::Value& value);
Result<bool> write_links(sqlite::Connection& conn, std::string_view task_id, const std::vector<LinkPair>& wanted,
                         const Timestamp& now);

// Merges every update into the task's stored document; answers whether the
// plain description changed.
Result<bool> merge_description_updates(sqlite::Connection& conn, std::string_view task_id,
                                       std::span<const TextBytes> updates, const Timestamp& now);

}  // namespace wenlo
