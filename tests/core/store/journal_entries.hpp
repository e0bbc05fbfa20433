// The journal entries of one row, oldest clock first, with their fields as
// one JSON object (field name to value), for comparing with a record's form.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/value_tree.hpp"
#include "core/store/store.hpp"

namespace wenlo::test {

struct JournalEntry {
  std::string op;
  json::Value fields;
};

inline std::vector<JournalEntry> journal_entries(const Store& store, const std::string& entity, const std::string& id) {
  auto lock = store.lock();
  auto st = lock->conn().prepare(
      "SELECT op, payload FROM sync_ops WHERE entity = ?1 AND entity_id = ?2 ORDER BY hlc_wall, hlc_counter");
  EXPECT_TRUE(st);
  EXPECT_TRUE(st->bind_all(entity, id));
  std::vector<JournalEntry> out;
  for (;;) {
    auto row = st->next();
    EXPECT_TRUE(row);
    if (!row || !*row) break;
    JournalEntry e{(*row)->text(0).value(), json::Value::object()};
    json::Value payload = json::parse((*row)->text(1).value()).value();
    for (const auto& op : payload) e.fields[op["field"].get<std::string>()] = op["value"];
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace wenlo::test
