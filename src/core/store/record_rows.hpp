// A stored record's row read and its insert built from the record's field
// table (core/model/*_fields.hpp), where each field names its column once:
// adding a stored field is a line there plus its migration. Include this only
// in the store's .cpp files: it brings the JSON library for JSON columns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/base/timestamp.hpp"
#include "core/base/try.hpp"
#include "core/json/field.hpp"
#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "core/model/enums.hpp"
#include "core/sqlite/sqlite.hpp"
#include "core/store/store_errors.hpp"
#include "core/store/stored_time.hpp"

namespace wenlo {

// "workspaceId" -> "workspace_id": the column of a field that names none.
std::string snake_case(std::string_view key);

namespace stored {

using json::Stored;

template <class T>
using Def = json::RecordDef<T>;
template <class T>
inline constexpr std::size_t field_count = std::tuple_size_v<std::remove_cvref_t<decltype(Def<T>::fields)>>;
template <class T, std::size_t I>
inline constexpr auto field_at = std::get<I>(Def<T>::fields);

// Calls fn(integral_constant<I>) for I = 0..N-1 while it answers true.
template <std::size_t N, class Fn>
bool for_each_index(Fn&& fn) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return (fn(std::integral_constant<std::size_t, I>{}) && ...);
  }
  (std::make_index_sequence<N>{});
}

// How many columns of the table the field takes.
template <class T, std::size_t I>
constexpr std::size_t width_of() {
  constexpr auto f = field_at<T, I>;
  if constexpr (f.stored == Stored::Spread) {
    return field_count<typename decltype(f)::Member::value_type>;
  } else {
    return f.stored == Stored::Computed ? 0 : 1;
  }
}

// Where the field's first column is among the record's columns.
template <class T, std::size_t I>
constexpr std::size_t first_column() {
  return []<std::size_t... J>(std::index_sequence<J...>) { return (std::size_t{0} + ... + width_of<T, J>()); }
  (std::make_index_sequence<I>{});
}

template <class F>
std::string column_name(const F& f) {
  return f.column.empty() ? snake_case(f.key) : std::string(f.column);
}

// The record's columns in the order of its fields.
template <class T>
const std::vector<std::string>& columns() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for_each_index<field_count<T>>([&](auto i) {
      constexpr auto f = field_at<T, decltype(i)::value>;
      if constexpr (f.stored == Stored::Spread) {
        using R = typename decltype(f)::Member::value_type;
        for_each_index<field_count<R>>([&](auto j) {
          out.push_back(column_name(field_at<R, decltype(j)::value>));
          return true;
        });
      } else if constexpr (f.stored != Stored::Computed) {
        out.push_back(column_name(f));
      }
      return true;
    });
    return out;
  }();
  return names;
}

template <class V>
Status keep(Result<V> read, V& out) {
  out = TRY(std::move(read));
  return {};
}

// One column into a member of its type; an enumeration is stored as its word.
template <class M>
Status read_column(const sqlite::Row& r, int i, M& out) {
  if constexpr (json::Enumeration<M>) {
    auto word = TRY(r.text_view(i));
    auto v = parse_word<M>(word);
    if (!v) return fail(sqlite::row_error(v.error()));
    out = *v;
    return {};
  } else if constexpr (std::is_same_v<M, std::string>) {
    out.assign(TRY(r.text_view(i)));  // into the member's own buffer
    return {};
  } else if constexpr (std::is_same_v<M, std::optional<std::string>>) {
    return keep(r.optional_text(i), out);
  } else if constexpr (std::is_same_v<M, std::int64_t>) {
    return keep(r.integer(i), out);
  } else if constexpr (std::is_same_v<M, std::optional<std::int64_t>>) {
    return keep(r.optional_integer(i), out);
  } else if constexpr (std::is_same_v<M, std::int32_t>) {
    return keep(r.int32(i), out);
  } else if constexpr (std::is_same_v<M, std::optional<std::int32_t>>) {
    return keep(r.optional_int32(i), out);
  } else if constexpr (std::is_same_v<M, std::uint32_t>) {
    return keep(r.uint32(i), out);
  } else if constexpr (std::is_same_v<M, std::optional<std::uint32_t>>) {
    return keep(r.optional_uint32(i), out);
  } else if constexpr (std::is_same_v<M, std::uint64_t>) {
    return keep(r.uint64(i), out);
  } else if constexpr (std::is_same_v<M, bool>) {
    return keep(r.flag(i), out);
  } else if constexpr (std::is_same_v<M, Timestamp>) {
    return keep(read_timestamp_column(r, i), out);
  } else if constexpr (std::is_same_v<M, std::optional<Timestamp>>) {
    return keep(read_optional_timestamp_column(r, i), out);
  } else {
    static_assert(std::is_same_v<M, sqlite::Bytes>, "no column form for this member type");
    return keep(r.blob(i), out);
  }
}

// One member bound to one parameter, in the form read_column reads back.
template <class M>
Status bind_column(sqlite::Statement& st, int i, const M& v) {
  if constexpr (json::Enumeration<M>) {
    return st.bind(i, json::word_of(v));
  } else if constexpr (std::is_same_v<M, std::uint64_t>) {
    return st.bind(i, static_cast<std::int64_t>(v));
  } else {
    return st.bind(i, v);
  }
}

// Finds a field's column: by its name among the selected ones, or as the
// next column of a row selected in the order of the fields.
struct ByName {
  const sqlite::Row& row;
  Result<int> operator()(const std::string& name) const { return row.index_of(name); }
  void skip(int) const {}
};
struct ByPosition {
  int next = 0;
  Result<int> operator()(const std::string&) { return next++; }
  void skip(int n) { next += n; }
};

template <class T, std::size_t I, class Locate>
Status read_field(const sqlite::Row& row, Locate& at, T& out) {
  constexpr auto f = field_at<T, I>;
  using M = typename decltype(f)::Member;
  constexpr std::size_t c = first_column<T, I>();
  const std::vector<std::string>& names = columns<T>();
  M& member = out.*(f.member);
  if constexpr (f.stored == Stored::Computed) {
    at.skip(f.width);
    return {};
  } else if constexpr (f.stored == Stored::Spread) {
    using R = typename M::value_type;
    R value{};
    bool whole = true;
    Status s;
    for_each_index<field_count<R>>([&](auto j) {
      constexpr auto g = field_at<R, decltype(j)::value>;
      std::optional<typename decltype(g)::Member> part;
      auto i = at(names[c + j]);
      s = i ? read_column(row, *i, part) : Status(fail(i.error()));
      if (part) value.*(g.member) = std::move(*part);
      whole = whole && part.has_value();
      return s.has_value();
    });
    TRY(s);
    member = whole ? std::optional<R>(std::move(value)) : std::nullopt;
    return {};
  } else if constexpr (f.stored == Stored::JsonText) {
    auto text = TRY(row.text(TRY(at(names[c]))));
    if constexpr (!f.what_any.empty()) {
      // Any JSON at all first, then the shape the member wants of it.
      auto value = json::parse(text);
      if (!value) return fail(unreadable(value.error(), f.what_any));
      member = TRY(unreadable_error(json::from_value<M>(*value), f.what));
    } else {
      member = TRY(unreadable_error(json::from_text<M>(text), f.what));
    }
    return {};
  } else {
    return read_column(row, TRY(at(names[c])), member);
  }
}

template <class T, class Locate>
Result<T> read_record(const sqlite::Row& row, Locate at) {
  T out{};
  Status s;
  for_each_index<field_count<T>>([&](auto i) {
    s = read_field<T, decltype(i)::value>(row, at, out);
    return s.has_value();
  });
  TRY(s);
  return out;
}

template <class T, std::size_t I>
Status bind_field(sqlite::Statement& st, int& next, const T& v) {
  constexpr auto f = field_at<T, I>;
  using M = typename decltype(f)::Member;
  const M& member = v.*(f.member);
  if constexpr (f.stored == Stored::Computed) {
    return {};
  } else if constexpr (f.stored == Stored::Spread) {
    using R = typename M::value_type;
    Status s;
    for_each_index<field_count<R>>([&](auto j) {
      constexpr auto g = field_at<R, decltype(j)::value>;
      s = member ? bind_column(st, next++, (*member).*(g.member)) : st.bind(next++, nullptr);
      return s.has_value();
    });
    return s;
  } else if constexpr (f.stored == Stored::JsonText) {
    return st.bind(next++, json::to_text(member));
  } else {
    return bind_column(st, next++, member);
  }
}

// "INSERT INTO "<table>" ("<column>", ...) VALUES (?1, ...)".
std::string insert_statement(std::string_view table, const std::vector<std::string>& columns,
                             std::initializer_list<std::string_view> extra);

}  // namespace stored

// The record from the row's columns of its table, found by name.
template <class T>
Result<T> read_row(const sqlite::Row& row) {
  return stored::read_record<T>(row, stored::ByName{row});
}

// The record from a row whose columns come in the order of its fields
// (a computed field takes its columns at its place).
template <class T>
Result<T> read_row_in_order(const sqlite::Row& row) {
  return stored::read_record<T>(row, stored::ByPosition{});
}

// The insert of every stored column of the record into its table.
template <class T>
const std::string& insert_sql() {
  static const std::string sql = stored::insert_statement(stored::Def<T>::table, stored::columns<T>(), {});
  return sql;
}

// Binds the record's columns to ?1, ?2, ... in the order of insert_sql.
template <class T>
Status bind_record(sqlite::Statement& st, const T& v) {
  int next = 1;
  Status s;
  stored::for_each_index<stored::field_count<T>>([&](auto i) {
    s = stored::bind_field<T, decltype(i)::value>(st, next, v);
    return s.has_value();
  });
  return s;
}

// Inserts the record; `tail` follows the statement (an ON CONFLICT clause).
template <class T>
Status insert_row(sqlite::Connection& conn, const T& v, std::string_view tail = {}) {
  auto st = TRY(tail.empty() ? conn.prepare_cached(insert_sql<T>())
                             : conn.prepare_cached(insert_sql<T>() + std::string(tail)));
  TRY(bind_record(st, v));
  return st.run();
}

// Inserts the record with columns of its table that it does not carry,
// bound after its own.
template <class T, class... A>
Status insert_row_with(sqlite::Connection& conn, const T& v, std::initializer_list<std::string_view> columns,
                       const A&... values) {
  auto st = TRY(conn.prepare_cached(stored::insert_statement(stored::Def<T>::table, stored::columns<T>(), columns)));
  TRY(bind_record(st, v));
  int i = static_cast<int>(stored::columns<T>().size());
  Status s;
  ((s = s ? st.bind(++i, values) : s), ...);
  TRY(s);
  return st.run();
}

}  // namespace wenlo
