// The replicated entity kinds, in dependency order, with the mapping between
// the JSON keys of sync operations and the columns of each table.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace wenlo {

// What a replicated column holds, so that values from peers can be checked.
enum class ColumnKind : std::uint8_t {
  Text,
  Integer,
  Flag,         // a JSON boolean, stored as 0 or 1
  Timestamp,    // RFC 3339 text
  Json,         // an object or array, stored as compact JSON text
  Enumeration,  // one of `words`
};

struct ColumnSpec {
  std::string_view key;     // JSON key of the field
  std::string_view column;  // column of the table
  ColumnKind kind;
  bool nullable = false;
  std::span<const std::string_view> words = {};  // Enumeration only
};

struct EntityRef {
  std::string_view key;
  std::string_view table;
  bool required;
  // The schema deletes the referring row with the referenced one (rather
  // than emptying the reference or refusing the delete).
  bool cascades = false;
};

struct EntitySpec {
  std::string_view table;  // also the entity name of journal entries
  std::span<const ColumnSpec> mutable_columns;  // an update may change them; also written on insert
  std::span<const ColumnSpec> required;         // must all be present before a row is inserted
  std::span<const ColumnSpec> insert_only;      // written on insert when present, never changed
  std::span<const std::string_view> stamps;     // filled with this replica's current time
  std::span<const EntityRef> references;
};

// A kind comes after every kind its references point to (a reference of a
// kind to itself aside).
extern const std::array<EntitySpec, 16> ENTITY_SPECS;

// nullptr when the table has no entry: such rows are never replicated.
const EntitySpec* find_entity_spec(std::string_view table);

}  // namespace wenlo
