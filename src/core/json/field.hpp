// A record's field table: each field's JSON key, member and rule, and where
// the store keeps it. Light on purpose (no JSON library): the record's .cpp
// reads and writes JSON through it (record.hpp), and the store reads rows
// and builds inserts through the same table, so a field is named once.
//
//   template <> struct wenlo::json::RecordDef<Team> {
//     static constexpr std::string_view name = "Team";
//     static constexpr std::string_view table = "teams";   // a stored record's table
//     static constexpr auto fields = std::make_tuple(
//         field("id", &Team::id),                    // column "id"
//         field("workspaceId", &Team::workspace_id), // column "workspace_id": the key in snake_case
//         field("bytes", &Image::bytes).in("size"),  // a column of another name
//         field_default("labelIds", &T::label_ids)   // missing takes the default
//     );
//   };
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/json/patch.hpp"

namespace wenlo::json {

enum class Rule : std::uint8_t {
  Required,      // missing fails
  Optional,      // std::optional: null or missing is absent
  Default,       // missing takes the default (also at the end of the array form)
  OmitIfAbsent,  // std::optional left out when absent; missing is absent
  Patch,         // json::Patch: missing unchanged, null cleared; unchanged is left out
  Flatten,       // the member's own keys stand in place of the field
};

// How a stored record keeps the field in its row.
enum class Stored : std::uint8_t {
  Column,    // one column of its own
  JsonText,  // its JSON text in one column
  Spread,    // an optional record whose fields have columns of their own; absent unless all are there
  Computed,  // no column of its own: the store makes it from `width` columns at its place
};

template <class T>
inline constexpr bool is_optional_v = false;
template <class T>
inline constexpr bool is_optional_v<std::optional<T>> = true;
template <class T>
inline constexpr bool is_patch_v = false;
template <class T>
inline constexpr bool is_patch_v<Patch<T>> = true;

template <class O, class M>
struct Field {
  using Owner = O;
  using Member = M;
  std::string_view key;
  M O::*member;
  Rule rule;
  M (*make_default)() = nullptr;
  std::string_view column = {};  // empty: the key in snake_case
  Stored stored = Stored::Column;
  std::string_view what = {};      // JsonText: the thing an unreadable text is ("view")
  std::string_view what_any = {};  // JsonText read as any JSON first: the thing text that is no JSON is
  int width = 0;                   // Computed: how many columns

  // Kept in a column of another name.
  constexpr Field in(std::string_view name) const {
    Field f = *this;
    f.column = name;
    return f;
  }
  // Kept as JSON text in `name`; an unreadable text fails the row as an
  // unreadable `thing`, and with `any_thing`, text that is no JSON at all as that.
  constexpr Field json_in(std::string_view name, std::string_view thing, std::string_view any_thing = {}) const {
    Field f = in(name);
    f.stored = Stored::JsonText;
    f.what = thing;
    f.what_any = any_thing;
    return f;
  }
  constexpr Field spread() const {
    Field f = *this;
    f.stored = Stored::Spread;
    return f;
  }
  constexpr Field computed(int columns) const {
    Field f = *this;
    f.stored = Stored::Computed;
    f.width = columns;
    return f;
  }
};

template <class O, class M>
constexpr Field<O, M> field(std::string_view key, M O::*member) {
  Rule rule = is_optional_v<M> ? Rule::Optional : is_patch_v<M> ? Rule::Patch : Rule::Required;
  return {key, member, rule};
}

template <class O, class M>
constexpr Field<O, M> field_default(std::string_view key, M O::*member, M (*make_default)() = nullptr) {
  return {key, member, Rule::Default, make_default};
}

template <class O, class M>
constexpr Field<O, M> field_omit_absent(std::string_view key, M O::*member) {
  static_assert(is_optional_v<M>);
  return {key, member, Rule::OmitIfAbsent};
}

template <class O, class M>
constexpr Field<O, M> flatten(M O::*member) {
  return {"", member, Rule::Flatten};
}

template <class T>
struct RecordDef;

// The column of a field that names none: its key in snake_case
// ("workspaceId" -> "workspace_id"), written through `out`.
template <class Out>
constexpr void write_snake_case(std::string_view key, Out out) {
  for (char c : key) {
    if (c >= 'A' && c <= 'Z') {
      *out++ = '_';
      *out++ = static_cast<char>(c - 'A' + 'a');
    } else {
      *out++ = c;
    }
  }
}

constexpr std::size_t snake_case_size(std::string_view key) {
  std::size_t n = key.size();
  for (char c : key) n += (c >= 'A' && c <= 'Z') ? 1 : 0;
  return n;
}

}  // namespace wenlo::json
