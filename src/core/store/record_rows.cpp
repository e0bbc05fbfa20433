/*
 * Derives column names from field keys and builds INSERT text whose parameter numbers follow the
 * column order.
 */
#include "core/store/record_rows.hpp"

namespace wenlo {

std::string snake_case(std::string_view key) {
  // Given its full length first, because the writer fills the string through a plain iterator.
  std::string out(json::snake_case_size(key), '\0');
  json::write_snake_case(key, out.begin());
  return out;
}

std::string stored::insert_statement(std::string_view table, const std::vector<std::string>& columns,
                                     std::initializer_list<std::string_view> extra) {
  std::string names;
  std::string values;
  int n = 0;
  auto add = [&](std::string_view name) {
    if (n > 0) {
      names += ", ";
      values += ", ";
    }
    // Quoted, since a column may be a keyword ("trigger").
    names += '"';
    names += name;
    names += '"';
    // Numbering runs on across both lists: columns a, b with extra c give ?1, ?2, ?3.
    values += '?' + std::to_string(++n);
  };
  for (const std::string& c : columns) add(c);
  // Extras come last, matching insert_row_with, which binds their values after the record's own.
  for (std::string_view c : extra) add(c);
  std::string sql = "INSERT INTO ";
  sql += table;
  sql += " (" + names + ") VALUES (" + values + ")";
  return sql;
}

}  // namespace wenlo
