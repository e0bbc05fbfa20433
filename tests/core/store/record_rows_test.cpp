/*
 * Checks that records written to their tables read back unchanged. For each record type in the
 * list, a fully filled record and one stripped of its optional fields are inserted, read back by
 * two readers and compared as JSON text. Filling and clearing walk the field table at compile
 * time, so a new field of a supported type is covered without a change here. A case adds only what
 * its table demands beyond that. A separate test pins the column names and the insert statement
 * derived from the same table.
 */
#include "core/store/record_rows.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>

#include "core/json/text.hpp"
#include "core/model/activity_fields.hpp"
#include "core/model/automation_fields.hpp"
#include "core/model/issue_fields.hpp"
#include "core/model/planning_fields.hpp"
#include "core/model/sticky_fields.hpp"
#include "core/model/view_fields.hpp"
#include "core/model/workspace_fields.hpp"
#include "core/store/store_fixture.hpp"

namespace wenlo {
namespace {

// Declared ahead because fill and fill_record call each other when a field is itself a record
// spread over several columns.
template <class T>
void fill_record(T& out, int salt);

// A value for every field, distinct per field and per `salt`, so that two
// columns swapped or one left out cannot read back equal. JSON columns keep
// the value the record starts with.
template <class M>
void fill(M& m, std::string_view key, int n, int salt) {
  // Fills the inner value and then sets the optional, so a filled record has its optional fields
  // present until clear_optionals removes them.
  if constexpr (json::is_optional_v<M>) {
    typename M::value_type v{};
    fill(v, key, n, salt);
    m = std::move(v);
  } else if constexpr (json::Enumeration<M>) {
    // Relies on the enum's values counting up from zero in the order of its words.
    m = static_cast<M>(std::size(json::Traits<M>::words) - 1);  // never the default
  } else if constexpr (std::is_same_v<M, std::string>) {
    // The key tells fields apart and the salt tells records apart: a key "name" gives "name-1" in
    // the full record and "name-2" in the sparse one.
    m = std::string(key) + "-" + std::to_string(salt);
  } else if constexpr (std::is_same_v<M, bool>) {
    m = true;
  } else if constexpr (std::is_integral_v<M>) {
    // Field index 3 with salt 2 gives 204. The added 1 keeps the first field off a round hundred,
    // and values stay distinct between salts while a record has fewer than 100 fields.
    m = static_cast<M>(100 * salt + n + 1);
  } else if constexpr (std::is_same_v<M, Timestamp>) {
    // Moves by one per field and by 100 per salt. The second part is not zero, so a column that
    // dropped it would read back different.
    m = Timestamp::from_parts(1714555800 + 100 * salt + n, 123456000);
  } else if constexpr (std::is_same_v<M, StickyGeometry>) {
    fill_record(m, salt);
  }
}

template <class T>
void fill_record(T& out, int salt) {
  // The index arrives as a type that carries its value, which lets the field be looked up at
  // compile time and fill pick its branch by the member's type.
  stored::for_each_index<stored::field_count<T>>([&](auto i) {
    constexpr auto f = stored::field_at<T, decltype(i)::value>;
    fill(out.*(f.member), f.key, static_cast<int>(decltype(i)::value), salt);
    return true;
  });
}

// Every optional field absent.
template <class T>
void clear_optionals(T& out) {
  stored::for_each_index<stored::field_count<T>>([&](auto i) {
    constexpr auto f = stored::field_at<T, decltype(i)::value>;
    if constexpr (json::is_optional_v<typename decltype(f)::Member>) (out.*(f.member)).reset();
    return true;
  });
}

// A type whose filled record the table accepts as it is, and whose columns all come from the
// record, needs just Case<T>{}.
template <class T>
struct Case {
  std::function<void(T&)> adjust = [](T&) {};  // to what the table's checks accept
  std::function<Status(sqlite::Connection&, const T&)> insert = [](sqlite::Connection& c, const T& v) {
    return insert_row(c, v);
  };
};

class RecordRowsTest : public test::StoreFixture {
 protected:
  // Writes the record, reads the newest row back by name and in field order,
  // and compares all fields through the record's JSON form.
  template <class T>
  void round_trip(const Case<T>& c, const T& record) {
    auto lock = store().lock();
    sqlite::Connection& conn = lock->conn();
    // Only the columns are under test: the rows they would name are left out.
    ASSERT_TRUE(conn.execute_batch("PRAGMA foreign_keys = OFF"));
    std::string table(stored::Def<T>::table);
    auto inserted = c.insert(conn, record);
    ASSERT_TRUE(inserted) << table << ": " << inserted.error().display();
    std::string columns;
    // Builds a quoted list such as "id", "name". Its order has to be the field order, because one
    // of the two readers goes by position.
    for (const std::string& name : stored::columns<T>()) columns += (columns.empty() ? "\"" : ", \"") + name + "\"";
    // The full and the sparse record end up in the same table, so the highest rowid picks the one
    // just inserted.
    auto st = conn.prepare("SELECT " + columns + " FROM " + table + " ORDER BY rowid DESC LIMIT 1");
    ASSERT_TRUE(st) << table << ": " << st.error().display();
    auto row = st->next();
    ASSERT_TRUE(row && *row) << table;
    // Both ways of reading must give the same record from this one row.
    for (auto read : {&read_row<T>, &read_row_in_order<T>}) {
      auto back = read(**row);
      ASSERT_TRUE(back) << table << ": " << back.error().display();
      EXPECT_EQ(json::to_text(*back), json::to_text(record)) << table;
    }
  }

  template <class T>
  void check(const Case<T>& c) {
    T full{};
    fill_record(full, 1);
    c.adjust(full);
    round_trip(c, full);
    T sparse{};
    // Another salt than the full record's, so that their ids differ and both rows fit in the
    // table.
    fill_record(sparse, 2);
    clear_optionals(sparse);
    // Comes after the clearing on purpose: an attachment gets its owner back here, which
    // clear_optionals has just removed.
    c.adjust(sparse);
    round_trip(c, sparse);
  }
};

TEST_F(RecordRowsTest, EveryStoredRecordReadsBackWhatItsInsertWrote) {
  const Timestamp now = Timestamp::from_parts(1714555800, 0);
  Case<Attachment> attachment;
  attachment.adjust = [](Attachment& a) {  // exactly one owner
    a.project_id.reset();
    a.issue_id = "task";
  };
  attachment.insert = [](sqlite::Connection& conn, const Attachment& a) {
    return insert_row_with(conn, a, {"data"}, "aGk=");
  };
  Case<TimeEntry> time_entry;
  time_entry.insert = [now](sqlite::Connection& conn, const TimeEntry& t) {
    return insert_row_with(conn, t, {"created_at"}, now);
  };
  Case<Automation> automation;
  // fill has no branch for these parts and would leave them as they start, so real values are set
  // here to give the comparison something to find.
  automation.adjust = [](Automation& a) {
    a.when = trigger::MovedTo{"done"};
    a.conditions = {condition::PriorityAtLeast{Priority::High}};
    a.then = {action::AddLabel{"tag"}, action::Unassign{}};
  };
  // These columns belong to the table but not to the record, so the insert has to be handed their
  // values.
  automation.insert = [now](sqlite::Connection& conn, const Automation& a) {
    return insert_row_with(conn, a, {"position", "created_at", "updated_at"}, "a0", now, now);
  };
  Case<Activity> activity;
  activity.adjust = [](Activity& a) {
    a.kind = activity::StateChanged{std::string("To do"), "Done", std::string("s-todo")};
  };
  Case<View> view;
  view.adjust = [](View& v) { v.spec.group_by = GroupBy::Priority; };
  Case<Template> templ;
  templ.adjust = [](Template& t) {
    t.payload.title = "Weekly report";
    t.payload.label_ids = {"tag"};
  };

  const auto cases = std::make_tuple(
      Case<Workspace>{}, Case<User>{}, Case<Team>{}, Case<TeamMember>{}, Case<WorkflowState>{}, Case<Issue>{},
      Case<Label>{}, Case<Comment>{}, attachment, time_entry, Case<Project>{}, Case<Milestone>{}, Case<Cycle>{},
      Case<Initiative>{}, templ, Case<Recurrence>{}, activity, view, Case<Sticky>{}, automation);
  // Runs the cases in the order of the tuple. A failed ASSERT leaves only the round trip it stands
  // in, so the remaining cases still run.
  std::apply([&](const auto&... c) { (check(c), ...); }, cases);
}

TEST(RecordColumns, NamedOnceInTheFieldTable) {
  // An underscore goes before a capital, not around digits, as the next name shows.
  EXPECT_EQ(snake_case("workspaceId"), "workspace_id");
  EXPECT_EQ(snake_case("e2eeEnabled"), "e2ee_enabled");
  EXPECT_EQ(snake_case("id"), "id");
  // A computed field takes no column; a spread one takes its record's.
  EXPECT_EQ(stored::columns<Sticky>()[10], "x");
  EXPECT_EQ(stored::columns<Sticky>().size(), 18u);
  // Columns and numbered parameters follow the field order, so the value bound at ?3 is the name.
  EXPECT_EQ(insert_sql<Label>(),
            "INSERT INTO labels (\"id\", \"workspace_id\", \"name\", \"color\", \"description\") "
            "VALUES (?1, ?2, ?3, ?4, ?5)");
}

}  // namespace
}  // namespace wenlo
