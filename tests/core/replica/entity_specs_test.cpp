/*
 * Checks the ENTITY_SPECS table against itself and against the schema of a test store. The order
 * test walks the table alone, while the schema test asks the store about each named column through
 * the column helper and compares type and NULL rule. The lookup tests pin which table names have a
 * spec at all.
 */
#include "core/replica/entity_specs.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/store/store_fixture.hpp"

namespace wenlo {
namespace {

class EntitySpecsTest : public test::StoreFixture {
 protected:
  struct ColumnInfo {
    std::string type;
    bool not_null;
  };
  std::optional<ColumnInfo> column(std::string_view table, std::string_view name) {
    auto lock = store_->lock();
    auto st = lock->conn().prepare("SELECT type, \"notnull\" FROM pragma_table_info(?1) WHERE name = ?2");
    EXPECT_TRUE(st->bind_all(table, name));
    auto info = st->first([](const sqlite::Row& r) -> Result<ColumnInfo> {
      return ColumnInfo{r.text(0).value(), r.flag(1).value()};
    });
    return info.value();
  }
};

TEST_F(EntitySpecsTest, KindsComeAfterEverythingTheyReference) {
  std::set<std::string_view> seen;
  for (const EntitySpec& spec : ENTITY_SPECS) {
    // A reference to the table itself passes, since no order could put a table before itself.
    for (const EntityRef& ref : spec.references)
      EXPECT_TRUE(ref.table == spec.table || seen.contains(ref.table)) << spec.table << " -> " << ref.table;
    // Inserted after its references are checked; a false second means the table is listed twice.
    EXPECT_TRUE(seen.insert(spec.table).second) << spec.table;
  }
  EXPECT_EQ(seen.size(), 16u);
}

// Every column named exists in its table, and its kind agrees with the
// column's declared type and whether it takes NULL.
TEST_F(EntitySpecsTest, ColumnsAndKindsAgreeWithTheSchema) {
  for (const EntitySpec& spec : ENTITY_SPECS) {
    std::set<std::string_view> keys;
    for (auto list : {spec.mutable_columns, spec.required, spec.insert_only}) {
      for (const ColumnSpec& c : list) {
        keys.insert(c.key);
        auto info = column(spec.table, c.column);
        ASSERT_TRUE(info) << spec.table << "." << c.column;
        bool integer = c.kind == ColumnKind::Integer || c.kind == ColumnKind::Flag;
        EXPECT_EQ(info->type, integer ? "INTEGER" : "TEXT") << spec.table << "." << c.column;
        // notnull is 1 for a NOT NULL column, so it must be the opposite of nullable.
        EXPECT_EQ(info->not_null, !c.nullable) << spec.table << "." << c.column;
        EXPECT_EQ(c.kind == ColumnKind::Enumeration, !c.words.empty()) << spec.table << "." << c.column;
      }
    }
    // By now keys holds the keys of all three lists, and a reference must use one of them.
    for (const EntityRef& ref : spec.references) EXPECT_TRUE(keys.contains(ref.key)) << spec.table << " " << ref.key;
    for (std::string_view stamp : spec.stamps) EXPECT_TRUE(column(spec.table, stamp)) << spec.table << "." << stamp;
  }
}

TEST_F(EntitySpecsTest, OnlyReplicatedTablesHaveAnEntry) {
  for (const char* table : {"issues", "comments", "attachments", "workspaces", "users", "time_entries"})
    EXPECT_NE(find_entity_spec(table), nullptr) << table;
  // The last name differs from a listed one only in case, so the lookup must be case-sensitive.
  for (const char* table : {"stickies", "note_images", "note_attachments", "activities", "notifications",
                            "subscriptions", "automations", "workspace_members", "settings", "sync_parked", "Issues"})
    EXPECT_EQ(find_entity_spec(table), nullptr) << table;
  // Nothing of an attachment changes once written.
  EXPECT_TRUE(find_entity_spec("attachments")->mutable_columns.empty());
}

}  // namespace
}  // namespace wenlo
