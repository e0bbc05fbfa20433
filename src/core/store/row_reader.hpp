// Reads the columns of one row into record fields, in the order asked, and
// keeps the first failure; the row mappers are lists of such reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/base/core_error.hpp"
#include "core/base/timestamp.hpp"
#include "core/json/codec.hpp"
#include "core/json/value_tree.hpp"
#include "core/model/enums.hpp"
#include "core/store/sqlite.hpp"
#include "core/store/store_errors.hpp"

namespace wenlo {

class RowReader {
 public:
  explicit RowReader(const sqlite::Row& row) : row_(row) {}

  // A column by name or by position, read as the type of `out`.
  template <class Column, class T>
  RowReader& operator()(Column column, T& out) {
    if (error_) return *this;
    auto i = index(column);
    if (!i) {
      error_ = i.error();
      return *this;
    }
    read(*i, out);
    return *this;
  }

  // JSON text read earlier from a column, read with `parse`; refused text
  // fails the row with the column's "unreadable" message.
  template <class T, class Parse>
  RowReader& json(const std::string& text, T& out, Parse parse, Unreadable what) {
    if (error_) return *this;
    keep(unreadable_error(parse(text), what), out);
    return *this;
  }

  // A rule's JSON column: first any JSON at all ("unreadable rule"), then the
  // shape `read` wants of the parsed value.
  template <class T, class Read>
  RowReader& rule_json(const std::string& text, T& out, Read read, Unreadable what) {
    if (error_) return *this;
    auto value = json::parse(text);
    if (!value) error_ = unreadable(value.error(), Unreadable::Rule);
    else keep(unreadable_error(read(*value), what), out);
    return *this;
  }

  // The record, or the first failure.
  template <class T>
  Result<T> done(T&& value) {
    if (error_) return fail(std::move(*error_));
    return std::forward<T>(value);
  }

 private:
  Result<int> index(int i) const { return i; }
  Result<int> index(std::string_view name) const { return row_.index_of(name); }
  Result<int> index(const char* name) const { return row_.index_of(name); }

  template <class V>
  void keep(Result<V> v, V& out) {
    if (v) out = std::move(*v);
    else error_ = std::move(v.error());
  }

  void read(int i, std::string& out) { keep(row_.text(i), out); }
  void read(int i, std::optional<std::string>& out) { keep(row_.optional_text(i), out); }
  void read(int i, std::int64_t& out) { keep(row_.integer(i), out); }
  void read(int i, std::optional<std::int64_t>& out) { keep(row_.optional_integer(i), out); }
  void read(int i, std::int32_t& out) { keep(row_.int32(i), out); }
  void read(int i, std::uint32_t& out) { keep(row_.uint32(i), out); }
  void read(int i, std::optional<std::int32_t>& out) { keep(row_.optional_int32(i), out); }
  void read(int i, std::optional<std::uint32_t>& out) { keep(row_.optional_uint32(i), out); }
  void read(int i, std::uint64_t& out) { keep(row_.uint64(i), out); }
  void read(int i, bool& out) { keep(row_.flag(i), out); }
  void read(int i, Timestamp& out) { keep(row_.timestamp(i), out); }
  void read(int i, std::optional<Timestamp>& out) { keep(row_.optional_timestamp(i), out); }
  void read(int i, sqlite::Bytes& out) { keep(row_.blob(i), out); }

  // An enumeration stored as its word; a word the parser refuses fails the row.
  template <json::Enumeration E>
  void read(int i, E& out) {
    auto word = row_.text(i);
    if (!word) {
      error_ = std::move(word.error());
      return;
    }
    auto v = parse_word<E>(*word);
    if (v) out = *v;
    else error_ = row_error(v.error());
  }

  const sqlite::Row& row_;
  std::optional<CoreError> error_;
};

}  // namespace wenlo
