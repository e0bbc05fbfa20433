// The schema a new file ends up with, compared with the file format written
// out independently here: tables, columns, keys, references, indexes, checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/schema/migrations.hpp"
#include "core/store/store.hpp"
#include "core/store/store_fixture.hpp"

namespace wenlo {
namespace {

struct TableSpec {
  const char* name;
  // Compared as one string, so the order of columns and of the marks inside a column (pk, nn,
  // default) is fixed. The pk mark stands only for a key of a single column. An "id TEXT pk"
  // without nn records that SQLite reports no NOT NULL for it, since a primary key on a text
  // column does not imply one in an ordinary table.
  const char* columns;  // "name TYPE [pk] [nn] [=default]", comma separated, in file order
  // The composite key comes first, then the unique constraints in alphabetical order, parted by a
  // space. Uniqueness that comes from a CREATE UNIQUE INDEX belongs in kIndexes instead, as with
  // idx_users_email.
  const char* keys;     // composite primary key and unique constraints
  // A reference with no action after the table is NO ACTION: the parent cannot go while the row
  // still points at it. The referenced column is not written, because render_refs requires it to
  // be id.
  const char* refs;     // "column>table [cascade|set null]", sorted by column
};

// The order of the tables is free, as their names are compared as a set, but the columns of each
// must follow the order in the file. SQLite's ADD COLUMN puts a new column last, so one added by a
// migration goes at the end of its list, as icon does in workflow_states. A new table also changes
// the count at the end of the table test.
const TableSpec kTables[] = {
    {"users", "id TEXT pk, email TEXT nn, display_name TEXT nn, avatar_url TEXT, created_at TEXT nn", "", ""},
    {"workspaces",
     "id TEXT pk, name TEXT nn, slug TEXT nn, icon TEXT, e2ee_enabled INTEGER nn =0, created_at TEXT nn, "
     "updated_at TEXT nn",
     "unique(slug)", ""},
    {"workspace_members", "workspace_id TEXT nn, user_id TEXT nn, role TEXT nn, joined_at TEXT nn",
     "pk(workspace_id,user_id)", "user_id>users cascade, workspace_id>workspaces cascade"},
    {"teams",
     "id TEXT pk, workspace_id TEXT nn, name TEXT nn, key TEXT nn, icon TEXT, color TEXT, next_issue_number INTEGER nn "
     "=1, created_at TEXT nn, updated_at TEXT nn",
     "unique(workspace_id,key)", "workspace_id>workspaces cascade"},
    {"team_members", "team_id TEXT nn, user_id TEXT nn, joined_at TEXT nn", "pk(team_id,user_id)",
     "team_id>teams cascade, user_id>users cascade"},
    {"invites",
     "id TEXT pk, workspace_id TEXT nn, email TEXT nn, role TEXT nn, token TEXT nn, invited_by TEXT nn, expires_at "
     "TEXT nn, created_at TEXT nn",
     "unique(token)", "invited_by>users, workspace_id>workspaces cascade"},
    {"workflow_states", "id TEXT pk, team_id TEXT nn, name TEXT nn, kind TEXT nn, color TEXT nn, position TEXT nn, icon TEXT nn =''",
     "", "team_id>teams cascade"},
    {"projects",
     "id TEXT pk, workspace_id TEXT nn, name TEXT nn, description TEXT nn ='', status TEXT nn, lead_id TEXT, icon "
     "TEXT, color TEXT, start_date TEXT, target_date TEXT, position TEXT nn, created_at TEXT nn, updated_at TEXT nn, "
     "archived_at TEXT",
     "", "lead_id>users set null, workspace_id>workspaces cascade"},
    {"project_teams", "project_id TEXT nn, team_id TEXT nn", "pk(project_id,team_id)",
     "project_id>projects cascade, team_id>teams cascade"},
    {"milestones",
     "id TEXT pk, project_id TEXT nn, name TEXT nn, description TEXT nn ='', target_date TEXT, position TEXT nn, "
     "created_at TEXT nn, completed_at TEXT",
     "", "project_id>projects cascade"},
    {"cycles",
     "id TEXT pk, team_id TEXT nn, number INTEGER nn, name TEXT, starts_at TEXT nn, ends_at TEXT nn, completed_at TEXT",
     "unique(team_id,number)", "team_id>teams cascade"},
    {"labels", "id TEXT pk, workspace_id TEXT nn, name TEXT nn, color TEXT nn, description TEXT",
     "unique(workspace_id,name)", "workspace_id>workspaces cascade"},
    {"issues",
     "id TEXT pk, workspace_id TEXT nn, team_id TEXT nn, number INTEGER nn, title TEXT nn, description TEXT nn ='', "
     "state_id TEXT nn, priority TEXT nn, estimate INTEGER, assignee_id TEXT, creator_id TEXT nn, parent_id TEXT, "
     "project_id TEXT, cycle_id TEXT, milestone_id TEXT, start_date TEXT, due_date TEXT, position TEXT nn, created_at "
     "TEXT nn, updated_at TEXT nn, completed_at TEXT, archived_at TEXT, description_state BLOB, via TEXT nn ='app'",
     "unique(team_id,number)",
     "assignee_id>users set null, creator_id>users, cycle_id>cycles set null, milestone_id>milestones set null, "
     "parent_id>issues set null, project_id>projects set null, state_id>workflow_states, team_id>teams cascade, "
     "workspace_id>workspaces cascade"},
    {"issue_labels", "issue_id TEXT nn, label_id TEXT nn", "pk(issue_id,label_id)",
     "issue_id>issues cascade, label_id>labels cascade"},
    {"issue_relations", "from_issue_id TEXT nn, to_issue_id TEXT nn, kind TEXT nn, created_at TEXT nn",
     "pk(from_issue_id,to_issue_id,kind)", "from_issue_id>issues cascade, to_issue_id>issues cascade"},
    {"comments",
     "id TEXT pk, issue_id TEXT nn, author_id TEXT nn, body TEXT nn, parent_id TEXT, created_at TEXT nn, updated_at "
     "TEXT nn, deleted_at TEXT, body_state BLOB, via TEXT nn ='app'",
     "", "author_id>users, issue_id>issues cascade, parent_id>comments set null"},
    {"activities", "id TEXT pk, issue_id TEXT nn, actor_id TEXT nn, payload TEXT nn, created_at TEXT nn, via TEXT nn ='app'",
     "", "actor_id>users, issue_id>issues cascade"},
    {"subscriptions", "issue_id TEXT nn, user_id TEXT nn, created_at TEXT nn", "pk(issue_id,user_id)",
     "issue_id>issues cascade, user_id>users cascade"},
    {"views",
     "id TEXT pk, workspace_id TEXT nn, team_id TEXT, owner_id TEXT nn, name TEXT nn, description TEXT, spec TEXT nn, "
     "shared INTEGER nn =0, position TEXT nn, created_at TEXT nn, updated_at TEXT nn",
     "", "owner_id>users cascade, team_id>teams cascade, workspace_id>workspaces cascade"},
    {"stickies",
     "id TEXT pk, workspace_id TEXT nn, owner_id TEXT nn, kind TEXT nn, title TEXT nn ='', title_edited INTEGER nn =0, "
     "content TEXT nn ='', theme TEXT nn ='yellow', issue_id TEXT, x INTEGER, y INTEGER, width INTEGER, height "
     "INTEGER, pinned INTEGER nn =0, dismissed INTEGER nn =0, created_at TEXT nn, updated_at TEXT nn, boxes TEXT nn =''",
     "", "issue_id>issues set null, owner_id>users cascade, workspace_id>workspaces cascade"},
    {"sync_ops",
     "id TEXT pk, workspace_id TEXT nn, entity TEXT nn, entity_id TEXT nn, op TEXT nn, payload TEXT nn, hlc_wall "
     "INTEGER nn, hlc_counter INTEGER nn, device_id TEXT nn, pushed_at TEXT",
     "", ""},
    {"settings", "key TEXT pk, value TEXT nn", "", ""},
    {"templates",
     "id TEXT pk, workspace_id TEXT nn, team_id TEXT, name TEXT nn, payload TEXT nn, position TEXT nn, created_at TEXT "
     "nn, updated_at TEXT nn",
     "unique(workspace_id,name)", "team_id>teams cascade, workspace_id>workspaces cascade"},
    {"recurrences",
     "id TEXT pk, workspace_id TEXT nn, team_id TEXT nn, template_id TEXT nn, cadence TEXT nn, interval INTEGER nn =1, "
     "next_run_at TEXT nn, last_run_at TEXT, enabled INTEGER nn =1, created_at TEXT nn",
     "", "team_id>teams cascade, template_id>templates cascade, workspace_id>workspaces cascade"},
    {"initiatives",
     "id TEXT pk, workspace_id TEXT nn, name TEXT nn, description TEXT nn ='', target_date TEXT, position TEXT nn, "
     "created_at TEXT nn, updated_at TEXT nn, archived_at TEXT",
     "", "workspace_id>workspaces cascade"},
    {"initiative_projects", "initiative_id TEXT nn, project_id TEXT nn", "pk(initiative_id,project_id)",
     "initiative_id>initiatives cascade, project_id>projects cascade"},
    {"notifications",
     "id TEXT pk, workspace_id TEXT nn, user_id TEXT nn, issue_id TEXT nn, actor_id TEXT, payload TEXT nn, created_at "
     "TEXT nn, read_at TEXT",
     "", "actor_id>users set null, issue_id>issues cascade, user_id>users cascade, workspace_id>workspaces cascade"},
    {"automations",
     "id TEXT pk, team_id TEXT nn, name TEXT nn, enabled INTEGER nn =1, trigger TEXT nn, conditions TEXT nn ='[]', "
     "actions TEXT nn, position TEXT nn, created_at TEXT nn, updated_at TEXT nn",
     "", "team_id>teams cascade"},
    {"time_entries",
     "id TEXT pk, issue_id TEXT nn, user_id TEXT nn, started_at TEXT nn, ended_at TEXT, note TEXT nn ='', created_at "
     "TEXT nn",
     "", "issue_id>issues cascade, user_id>users cascade"},
    {"note_attachments", "id TEXT pk, issue_id TEXT nn, path TEXT nn, title TEXT nn, attached_at TEXT nn",
     "unique(issue_id,path)", "issue_id>issues cascade"},
    {"note_images",
     "id TEXT pk, sticky_id TEXT nn, name TEXT nn ='', mime TEXT nn, bytes BLOB nn, position INTEGER nn =0, created_at "
     "TEXT nn",
     "", "sticky_id>stickies cascade"},
    {"sync_parked",
     "op_id TEXT pk, workspace_id TEXT nn, entity TEXT nn, entity_id TEXT nn, payload TEXT nn, parked_at TEXT nn", "",
     ""},
    {"attachments",
     "id TEXT pk, workspace_id TEXT nn, project_id TEXT, issue_id TEXT, name TEXT nn, mime TEXT nn, size INTEGER nn, "
     "data TEXT nn, created_at TEXT nn",
     "", "issue_id>issues cascade, project_id>projects cascade, workspace_id>workspaces cascade"},
    {"sync_field_clocks",
     "entity TEXT nn, entity_id TEXT nn, field TEXT nn, hlc_wall INTEGER nn, hlc_counter INTEGER nn, device_id TEXT nn",
     "pk(entity,entity_id,field)", ""},
    {"sync_tombstones",
     "entity TEXT nn, entity_id TEXT nn, hlc_wall INTEGER nn, hlc_counter INTEGER nn, device_id TEXT nn, heir_id TEXT",
     "pk(entity,entity_id)", ""},
    {"sync_remote_clock", "id INTEGER pk, hlc_wall INTEGER nn, hlc_counter INTEGER nn", "", ""},
    {"sync_sealed_kept", "workspace_id TEXT nn, op_id TEXT nn, seq INTEGER nn, op TEXT nn", "pk(workspace_id,op_id)", ""},
};

// "name: table(columns) [unique] [where ...]"
const char* const kIndexes[] = {
    "idx_issues_team_position: issues(team_id, position, id) where archived_at IS NULL",
    "idx_issues_workspace: issues(workspace_id) where archived_at IS NULL",
    "idx_issues_state: issues(state_id)",
    "idx_issues_assignee: issues(assignee_id) where archived_at IS NULL",
    "idx_issues_project: issues(project_id) where project_id IS NOT NULL",
    "idx_issues_cycle: issues(cycle_id) where cycle_id IS NOT NULL",
    "idx_issues_parent: issues(parent_id) where parent_id IS NOT NULL",
    "idx_issues_updated: issues(workspace_id, updated_at DESC)",
    "idx_workflow_states_team: workflow_states(team_id, position, id)",
    "idx_teams_workspace: teams(workspace_id)",
    "idx_projects_workspace: projects(workspace_id, position, id) where archived_at IS NULL",
    "idx_milestones_project: milestones(project_id, position, id)",
    "idx_cycles_team: cycles(team_id, starts_at)",
    "idx_labels_workspace: labels(workspace_id)",
    "idx_issue_labels_label: issue_labels(label_id)",
    "idx_issue_relations_to: issue_relations(to_issue_id)",
    "idx_comments_issue: comments(issue_id, created_at)",
    "idx_activities_issue: activities(issue_id, created_at DESC)",
    "idx_views_workspace: views(workspace_id, position, id)",
    "idx_stickies_owner: stickies(owner_id, updated_at DESC)",
    "idx_stickies_issue: stickies(issue_id) where issue_id IS NOT NULL",
    "idx_sync_ops_pending: sync_ops(hlc_wall, hlc_counter) where pushed_at IS NULL",
    "idx_templates_workspace: templates(workspace_id, position, id)",
    "idx_recurrences_due: recurrences(next_run_at) where enabled = 1",
    "idx_initiatives_workspace: initiatives(workspace_id, position, id) where archived_at IS NULL",
    "idx_initiative_projects_project: initiative_projects(project_id)",
    "idx_notifications_inbox: notifications(user_id, workspace_id, read_at, created_at DESC)",
    "idx_subscriptions_issue: subscriptions(issue_id)",
    "idx_automations_team: automations(team_id, position)",
    "idx_time_entries_issue: time_entries(issue_id, started_at)",
    "idx_time_entries_running: time_entries(user_id) unique where ended_at IS NULL",
    "idx_note_attachments_issue: note_attachments(issue_id)",
    "idx_note_images_sticky: note_images(sticky_id, position, id)",
    "idx_sync_parked_entity: sync_parked(entity, entity_id)",
    "attachments_project: attachments(project_id, created_at)",
    "attachments_issue: attachments(issue_id, created_at)",
    // Added after the first fourteen migrations, for the journal's own reads.
    "idx_sync_ops_device_clock: sync_ops(device_id, hlc_wall, hlc_counter)",
    "idx_sync_ops_entity: sync_ops(entity, entity_id)",
    "idx_sync_ops_entity_clock: sync_ops(entity, entity_id, hlc_wall, hlc_counter)",
    // An address is one person's; an empty one, a local user's, anyone's.
    "idx_users_email: users(email) unique where email <> ''",
    // For the last place in a column, where a new or moved task goes.
    "idx_issues_state_position: issues(state_id, position, id) where archived_at IS NULL",
};

// Brings SQLite's action names to the spelling of the specs: "SET NULL" becomes "set null" and
// "CASCADE" becomes "cascade".
std::string lower(std::string s) {
  // Taking the character as unsigned char matters because tolower is undefined for negative
  // values, which a plain char may hold outside ASCII.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// An empty list gives an empty string, which is what the specs write for a table without keys or
// references. The separator depends on whether anything has been written so far, not on the
// position, so an empty first part would get none after it.
std::string join(const std::vector<std::string>& parts, const char* sep) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : sep) + p;
  return out;
}

// Keeps the store locked from SetUp to TearDown, so the renderers and the statements of a test
// share one connection and see each other's changes at once.
class SchemaTest : public test::StoreFixture {
 protected:
  void SetUp() override {
    // The base has to run first, because the next line already asks it for the store.
    StoreFixture::SetUp();
    // The lock is moved into the member so that it outlives SetUp; the connection used by the
    // tests is reached through it.
    lock_.emplace(std::move(*store().lock()));
  }
  // Gives the lock back before the fixture and the store it provides are torn apart. Resetting is
  // harmless if SetUp never filled the optional.
  void TearDown() override { lock_.reset(); }
  // Valid only while lock_ is filled, that is between SetUp and TearDown; the reference must not
  // be kept beyond that.
  sqlite::Connection& conn() { return lock_->conn(); }

  std::vector<std::vector<std::string>> rows(const std::string& sql) {
    auto st = conn().prepare(sql);
    EXPECT_TRUE(st) << sql;
    std::vector<std::vector<std::string>> out;
    for (;;) {
      auto r = st->next();
      // EXPECT rather than ASSERT, since gtest's fatal assertions return without a value and
      // cannot be used in a function that returns one.
      EXPECT_TRUE(r);
      // Ends on a failed step as well as after the last row, with the rows gathered so far; the
      // line above has already recorded the failure.
      if (!r || !*r) return out;
      std::vector<std::string> row;
      for (int i = 0; i < (*r)->column_count(); ++i) {
        auto text = (*r)->optional_text(i);
        auto num = (*r)->optional_integer(i);
        // Text is taken if the read as text succeeds, otherwise the integer in decimal, otherwise
        // "". This is why flags such as pk and notnull are compared with "0" and "1" by the
        // callers.
        row.push_back(text ? text->value_or("") : num ? std::to_string(num->value_or(0)) : "");
      }
      out.push_back(row);
    }
  }

  // Builds the columns string of a TableSpec. For next_issue_number in teams the cells are the
  // name, INTEGER, 1, 1 and 0, which gives "next_issue_number INTEGER nn =1".
  std::string render_columns(const std::string& table) {
    std::vector<std::string> cols;
    int pk_columns = 0;
    for (auto& r : rows("SELECT pk FROM pragma_table_info('" + table + "')")) pk_columns += r[0] != "0";
    // The quotes around notnull are needed, as NOTNULL is an operator in SQLite. The rows come in
    // the table's column order, which the specs follow.
    for (auto& r : rows("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('" + table + "')")) {
      std::string c = r[0] + " " + r[1];
      if (r[4] != "0" && pk_columns == 1) c += " pk";
      if (r[2] == "1") c += " nn";
      // SQLite hands back the default as its SQL source, quotes included. An empty text default
      // arrives as two quote characters and is written ='', while no default at all arrives as
      // NULL, becomes "" and adds nothing.
      if (!r[3].empty()) c += " =" + r[3];
      cols.push_back(c);
    }
    return join(cols, ", ");
  }

  // Builds the keys string of a TableSpec from two sources, the table's columns for the primary
  // key and its index list for the unique constraints. Ordering by pk gives the order within the
  // key, which may differ from the order of the columns.
  std::string render_keys(const std::string& table) {
    std::vector<std::string> keys;
    auto pk = rows("SELECT name FROM pragma_table_info('" + table + "') WHERE pk > 0 ORDER BY pk");
    // A key of one column is left out here because render_columns has marked it already; a table
    // without a key adds nothing either.
    if (pk.size() > 1) {
      std::vector<std::string> names;
      for (auto& r : pk) names.push_back(r[0]);
      keys.push_back("pk(" + join(names, ",") + ")");
    }
    std::vector<std::string> uniques;
    // Origin u marks the index SQLite makes for a UNIQUE constraint. The one behind a primary key
    // has origin pk and an explicit CREATE INDEX has c, so neither is reported twice.
    for (auto& idx : rows("SELECT name FROM pragma_index_list('" + table + "') WHERE origin = 'u'")) {
      std::vector<std::string> names;
      // The order of columns in a unique constraint is part of the comparison:
      // unique(team_id,number) and unique(number,team_id) refuse the same rows but serve different
      // lookups.
      for (auto& r : rows("SELECT name FROM pragma_index_info('" + idx[0] + "') ORDER BY seqno")) names.push_back(r[0]);
      uniques.push_back("unique(" + join(names, ",") + ")");
    }
    // Sorted so that the text does not depend on the order in which SQLite lists a table's
    // indexes. The primary key is in a list of its own until now, which keeps it in front.
    std::sort(uniques.begin(), uniques.end());
    keys.insert(keys.end(), uniques.begin(), uniques.end());
    return join(keys, " ");
  }

  // Builds the refs string of a TableSpec. SQLite returns one row for each referencing column, so
  // a reference over several columns would show up as several entries.
  std::string render_refs(const std::string& table) {
    std::vector<std::string> refs;
    // From, table and to are SQL keywords, hence the quotes.
    for (auto& r : rows("SELECT \"from\", \"table\", \"to\", on_delete FROM pragma_foreign_key_list('" + table + "')")) {
      // The parent column has to be named in the declaration: a bare REFERENCES users makes SQLite
      // report NULL here, which reads as "" and fails.
      EXPECT_EQ(r[2], "id") << table << "." << r[0];
      std::string ref = r[0] + ">" + r[1];
      // NO ACTION is what SQLite reports when no ON DELETE is given, so it is left unsaid. A
      // RESTRICT would be written out as " restrict" and not pass for it.
      if (r[3] != "NO ACTION") ref += " " + lower(r[3]);
      refs.push_back(ref);
    }
    // SQLite's listing order is not the order of the columns, so the entries are sorted as whole
    // strings, which puts the column name first.
    std::sort(refs.begin(), refs.end());
    return join(refs, ", ");
  }

  // Builds one line of kIndexes from the index's columns and the statement stored for it. For
  // idx_time_entries_running that is the name, "time_entries(user_id)", then " unique" from the
  // start of the statement and " where ended_at IS NULL" from its end.
  std::string render_index(const std::string& name, const std::string& table, const std::string& sql) {
    std::vector<std::string> cols;
    // The xinfo form is used because it tells the direction of a column. It also lists what SQLite
    // appends to find the row, such as the rowid, and key = 1 keeps only the declared columns.
    for (auto& r : rows("SELECT name, \"desc\" FROM pragma_index_xinfo('" + name + "') WHERE key = 1 ORDER BY seqno"))
      cols.push_back(r[0] + (r[1] == "1" ? " DESC" : ""));
    std::string out = name + ": " + table + "(" + join(cols, ", ") + ")";
    if (sql.starts_with("CREATE UNIQUE")) out += " unique";
    // Everything after the seven characters of " WHERE " is copied as written in the migration, so
    // the condition must match in case and spacing. The search itself wants the word in capitals
    // with a plain space on both sides; with a line break there the condition would be missing
    // from the result.
    if (auto w = sql.find(" WHERE "); w != std::string::npos) out += " where " + sql.substr(w + 7);
    return out;
  }

  // Optional because a lock can only be taken once the base fixture has its store, after this
  // object is constructed.
  std::optional<StoreLock> lock_;
};

// Checks both ways: the loop finds a listed table that is missing or different, and the set
// comparison finds one in the file that nobody listed.
TEST_F(SchemaTest, TablesColumnsKeysAndReferencesAreThoseOfTheFileFormat) {
  std::set<std::string> expected_tables;
  for (const TableSpec& t : kTables) {
    expected_tables.insert(t.name);
    EXPECT_EQ(render_columns(t.name), t.columns) << t.name;
    EXPECT_EQ(render_keys(t.name), t.keys) << t.name;
    EXPECT_EQ(render_refs(t.name), t.refs) << t.name;
  }
  std::set<std::string> tables;
  // Names beginning with sqlite_ are reserved for SQLite's own tables and are no part of the
  // format.
  for (auto& r : rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"))
    tables.insert(r[0]);
  EXPECT_EQ(tables, expected_tables);
  // Stands apart from the list on purpose of the comparison above: adding a table to both the
  // migrations and kTables still fails until the number is changed too.
  EXPECT_EQ(tables.size(), 37u);
}

// Indexes that SQLite makes itself for keys and UNIQUE constraints have no stored statement, so
// sql IS NOT NULL leaves them to render_keys. Both sides are sets, so the order of kIndexes is
// free.
TEST_F(SchemaTest, IndexesAreThoseOfTheFileFormat) {
  std::set<std::string> expected(std::begin(kIndexes), std::end(kIndexes));
  std::set<std::string> actual;
  for (auto& r : rows("SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"))
    actual.insert(render_index(r[0], r[1], r[2]));
  EXPECT_EQ(actual, expected);
}

// Rows that the checks, unique keys and references must refuse, each next to
// a neighbour that must be accepted, on a small workspace.
TEST_F(SchemaTest, ChecksAndKeysRefuseWhatTheyShould) {
  // Parents for the cases below. Two users are needed because some rules hold per user, and 't'
  // can serve as any time because the format does not check how times are written. Inserts without
  // a column list depend on the table's column order and count.
  ASSERT_TRUE(conn().execute_batch(R"sql(
    INSERT INTO users VALUES ('u1', 'a@x', 'A', NULL, 't'), ('u2', 'b@x', 'B', NULL, 't');
    INSERT INTO workspaces (id, name, slug, created_at, updated_at) VALUES ('w', 'W', 'w', 't', 't');
    INSERT INTO teams (id, workspace_id, name, key, created_at, updated_at) VALUES ('t', 'w', 'T', 'ENG', 't', 't');
    INSERT INTO workflow_states (id, team_id, name, kind, color, position) VALUES ('s', 't', 'Todo', 'unstarted', '#fff', 'a0');
    INSERT INTO issues (id, workspace_id, team_id, number, title, state_id, priority, creator_id, position, created_at, updated_at)
      VALUES ('i1', 'w', 't', 1, 'one', 's', 'none', 'u1', 'a0', 't', 't'),
             ('i2', 'w', 't', 2, 'two', 's', 'high', 'u1', 'a1', 't', 't');
    INSERT INTO projects (id, workspace_id, name, status, position, created_at, updated_at) VALUES ('p', 'w', 'P', 'inProgress', 'a0', 't', 't');
  )sql"));
  // One statement and whether the file must take it. The cases share a database and run in order,
  // so an accepted row stays for those after it: template tp is there for the recurrences, and
  // entry e1, still running for u1, is what makes e2 fail. A refused one leaves nothing, so its id
  // can be used again, as with i3 and r.
  struct Case {
    const char* sql;
    bool accepted;
  };
  // Limits are tested on both sides. An attachment needs a size from 1 to 3145728 and at most
  // 4194304 characters of data, which is 3145728 * 4 / 3, the growth of base64; the two are not
  // compared with each other, as a2 and a7 show. It belongs to a project or an issue, not to both
  // (a3) or neither (a4). Ended time entries e4 and e5 pass beside the running e1 because the
  // unique index covers only rows whose ended_at is NULL.
  const Case cases[] = {
      {"INSERT INTO workspace_members VALUES ('w', 'u1', 'owner', 't')", true},
      {"INSERT INTO workspace_members VALUES ('w', 'u2', 'boss', 't')", false},
      {"INSERT INTO workflow_states (id, team_id, name, kind, color, position) VALUES ('s2', 't', 'x', 'done', 'c', 'a1')", false},
      {"INSERT INTO issues (id, workspace_id, team_id, number, title, state_id, priority, creator_id, position, created_at, updated_at) VALUES ('i3', 'w', 't', 3, 'x', 's', 'critical', 'u1', 'a', 't', 't')", false},
      {"INSERT INTO issues (id, workspace_id, team_id, number, title, state_id, priority, creator_id, position, created_at, updated_at) VALUES ('i3', 'w', 't', 2, 'x', 's', 'low', 'u1', 'a', 't', 't')", false},
      {"INSERT INTO issue_relations VALUES ('i1', 'i1', 'blocks', 't')", false},
      {"INSERT INTO issue_relations VALUES ('i1', 'i2', 'blocks', 't')", true},
      {"INSERT INTO issue_relations VALUES ('i1', 'i2', 'blocks', 't')", false},
      {"INSERT INTO issue_relations VALUES ('i2', 'i1', 'blocks', 't')", true},
      {"INSERT INTO issue_relations VALUES ('i1', 'i2', 'relates', 't')", true},
      {"INSERT INTO issue_relations VALUES ('i1', 'i2', 'causes', 't')", false},
      {"INSERT INTO projects (id, workspace_id, name, status, position, created_at, updated_at) VALUES ('p2', 'w', 'P', 'started', 'a', 't', 't')", false},
      {"INSERT INTO stickies (id, workspace_id, owner_id, kind, created_at, updated_at) VALUES ('k', 'w', 'u1', 'issueRef', 't', 't')", true},
      {"INSERT INTO stickies (id, workspace_id, owner_id, kind, created_at, updated_at) VALUES ('k2', 'w', 'u1', 'memo', 't', 't')", false},
      {"INSERT INTO sync_ops VALUES ('o', 'w', 'issues', 'i1', 'upsert', '[]', 1, 0, 'd', NULL)", false},
      {"INSERT INTO templates (id, workspace_id, name, payload, position, created_at, updated_at) VALUES ('tp', 'w', 'T', '{}', 'a', 't', 't')", true},
      {"INSERT INTO recurrences (id, workspace_id, team_id, template_id, cadence, interval, next_run_at, created_at) VALUES ('r', 'w', 't', 'tp', 'weekly', 0, 't', 't')", false},
      {"INSERT INTO recurrences (id, workspace_id, team_id, template_id, cadence, next_run_at, created_at) VALUES ('r', 'w', 't', 'tp', 'yearly', 't', 't')", false},
      {"INSERT INTO recurrences (id, workspace_id, team_id, template_id, cadence, next_run_at, created_at) VALUES ('r', 'w', 't', 'tp', 'monthly', 't', 't')", true},
      {"INSERT INTO time_entries (id, issue_id, user_id, started_at, created_at) VALUES ('e1', 'i1', 'u1', 't', 't')", true},
      {"INSERT INTO time_entries (id, issue_id, user_id, started_at, created_at) VALUES ('e2', 'i2', 'u1', 't', 't')", false},
      {"INSERT INTO time_entries (id, issue_id, user_id, started_at, created_at) VALUES ('e3', 'i2', 'u2', 't', 't')", true},
      {"INSERT INTO time_entries (id, issue_id, user_id, started_at, ended_at, created_at) VALUES ('e4', 'i2', 'u1', 't', 't', 't'), ('e5', 'i1', 'u1', 't', 't', 't')", true},
      {"INSERT INTO note_attachments VALUES ('n1', 'i1', '/a.plm', 'a', 't')", true},
      {"INSERT INTO note_attachments VALUES ('n2', 'i1', '/a.plm', 'a', 't')", false},
      {"INSERT INTO attachments VALUES ('a1', 'w', 'p', NULL, 'f', 'text/plain', 1, 'AA==', 't')", true},
      {"INSERT INTO attachments VALUES ('a2', 'w', NULL, 'i1', 'f', 'text/plain', 3145728, 'AA==', 't')", true},
      {"INSERT INTO attachments VALUES ('a3', 'w', 'p', 'i1', 'f', 'text/plain', 1, 'AA==', 't')", false},
      {"INSERT INTO attachments VALUES ('a4', 'w', NULL, NULL, 'f', 'text/plain', 1, 'AA==', 't')", false},
      {"INSERT INTO attachments VALUES ('a5', 'w', 'p', NULL, 'f', 'text/plain', 0, 'AA==', 't')", false},
      {"INSERT INTO attachments VALUES ('a6', 'w', 'p', NULL, 'f', 'text/plain', 3145729, 'AA==', 't')", false},
      {"INSERT INTO attachments VALUES ('a7', 'w', 'p', NULL, 'f', 'text/plain', 1, printf('%.*c', 4194304, 'A'), 't')", true},
      {"INSERT INTO attachments VALUES ('a8', 'w', 'p', NULL, 'f', 'text/plain', 1, printf('%.*c', 4194305, 'A'), 't')", false},
      {"INSERT INTO issues (id, workspace_id, team_id, number, title, state_id, priority, creator_id, position, created_at, updated_at) VALUES ('i9', 'w', 't', 9, 'x', 'nope', 'low', 'u1', 'a', 't', 't')", false},
      // A column still holding tasks, and a user who created one, cannot go.
      {"DELETE FROM workflow_states WHERE id = 's'", false},
      {"DELETE FROM users WHERE id = 'u1'", false},
  };
  // Any error counts as a refusal, a slip in the SQL included, so a refused statement proves
  // something only beside an accepted one of the same shape. The refused references also depend on
  // foreign keys being switched on for this connection, which SQLite by default leaves off. EXPECT
  // lets the remaining cases run after a mismatch, though those that build on it may then fail as
  // well.
  for (const Case& c : cases) EXPECT_EQ(conn().execute_batch(c.sql).has_value(), c.accepted) << c.sql;
}

// The two users have different parts: u2 is only assignee, lead and member, which a delete may
// clear, while u1 created the issue and could not be deleted here.
TEST_F(SchemaTest, DeletesCascadeOrLetGoAsDeclared) {
  ASSERT_TRUE(conn().execute_batch(R"sql(
    INSERT INTO users VALUES ('u1', 'a@x', 'A', NULL, 't'), ('u2', 'b@x', 'B', NULL, 't');
    INSERT INTO workspaces (id, name, slug, created_at, updated_at) VALUES ('w', 'W', 'w', 't', 't');
    INSERT INTO workspace_members VALUES ('w', 'u2', 'member', 't');
    INSERT INTO teams (id, workspace_id, name, key, created_at, updated_at) VALUES ('t', 'w', 'T', 'ENG', 't', 't');
    INSERT INTO workflow_states (id, team_id, name, kind, color, position) VALUES ('s', 't', 'Todo', 'unstarted', '#fff', 'a0');
    INSERT INTO projects (id, workspace_id, name, status, lead_id, position, created_at, updated_at) VALUES ('p', 'w', 'P', 'planned', 'u2', 'a0', 't', 't');
    INSERT INTO labels (id, workspace_id, name, color) VALUES ('l', 'w', 'bug', 'red');
    INSERT INTO issues (id, workspace_id, team_id, number, title, state_id, priority, assignee_id, creator_id, position, created_at, updated_at)
      VALUES ('i', 'w', 't', 1, 'one', 's', 'none', 'u2', 'u1', 'a0', 't', 't');
    INSERT INTO views (id, workspace_id, owner_id, name, spec, position, created_at, updated_at) VALUES ('v', 'w', 'u1', 'V', '{}', 'a', 't', 't');
    INSERT INTO stickies (id, workspace_id, owner_id, kind, created_at, updated_at) VALUES ('k', 'w', 'u1', 'note', 't', 't');
  )sql"));
  // Takes the name straight into the SQL, as a table cannot be a bound parameter; the callers pass
  // literals.
  auto count = [&](const char* table) {
    return conn().query_integer(std::string("SELECT count(*) FROM ") + table).value();
  };
  ASSERT_TRUE(conn().execute_batch("DELETE FROM users WHERE id = 'u2'"));
  // There is a single issue and it was assigned to u2, so a count of 1 shows both that the row
  // survived and that its assignee was cleared. The project and its lead work the same way.
  EXPECT_EQ(conn().query_integer("SELECT count(*) FROM issues WHERE assignee_id IS NULL").value(), 1);
  EXPECT_EQ(conn().query_integer("SELECT count(*) FROM projects WHERE lead_id IS NULL").value(), 1);
  EXPECT_EQ(count("workspace_members"), 0);

  // Teams take their workflow states along while issues refer to those states with NO ACTION. It
  // still succeeds because SQLite checks such a reference at the end of the statement, when the
  // issues are gone too; with RESTRICT it would fail at once.
  ASSERT_TRUE(conn().execute_batch("DELETE FROM workspaces WHERE id = 'w'"));
  // Workflow states have no workspace column, so finding them gone shows that the cascade passes
  // on through teams.
  for (const char* table : {"teams", "issues", "labels", "views", "stickies", "projects", "workflow_states"})
    EXPECT_EQ(count(table), 0) << table;
}

// A file from before migration 3 with tasks in it gets its followers, and
// rows from before later migrations read back with the columns' defaults.
TEST(SchemaUpgrade, OlderRowsGetFollowersAndDefaults) {
  // Declared before the connections and the store, so the directory is removed after they have
  // closed the file.
  test::TempDir dir;
  std::string path = dir.file("wenlo.db");
  {
    // A bare connection, since going through the store would bring the file up to date at once.
    // The surrounding block closes it before the store opens the same path.
    auto conn = sqlite::Connection::open(path).value();
    for (const Migration& m : migrations()) {
      // Running the real first migrations, not a copy of their SQL, gives the old file its true
      // shape. They are applied in the order of the list, so it has to be ascending.
      if (m.version <= 2) {
        ASSERT_TRUE(conn.execute_batch(m.sql));
      }
    }
    // The version must agree with the migrations run above, as it is the file's own record of how
    // far it has come. The issues cover the ways to get followers: creator and another assignee,
    // both the same person, no assignee, and archived. Column lists are spelled out for tables
    // such as issues and comments, whose later columns do not exist yet.
    ASSERT_TRUE(conn.execute_batch(R"sql(
      PRAGMA user_version = 2;
      INSERT INTO users VALUES ('c', 'c@x', 'C', NULL, 't'), ('o', 'o@x', 'O', NULL, 't');
      INSERT INTO workspaces (id, name, slug, created_at, updated_at) VALUES ('w', 'W', 'w', 't', 't');
      INSERT INTO teams (id, workspace_id, name, key, created_at, updated_at) VALUES ('t', 'w', 'T', 'ENG', 't', 't');
      INSERT INTO workflow_states (id, team_id, name, kind, color, position) VALUES ('s', 't', 'Todo', 'unstarted', '#fff', 'a0');
      INSERT INTO issues (id, workspace_id, team_id, number, title, state_id, priority, assignee_id, creator_id, position, created_at, updated_at, archived_at) VALUES
        ('open-owned', 'w', 't', 1, 'a', 's', 'none', 'o', 'c', 'a0', '2024-01-01 00:00:00+00:00', 't', NULL),
        ('open-self', 'w', 't', 2, 'b', 's', 'none', 'c', 'c', 'a1', '2024-01-02 00:00:00+00:00', 't', NULL),
        ('open-unowned', 'w', 't', 3, 'c', 's', 'none', NULL, 'c', 'a2', '2024-01-03 00:00:00+00:00', 't', NULL),
        ('archived', 'w', 't', 4, 'd', 's', 'none', 'o', 'c', 'a3', 't', 't', 't');
      INSERT INTO comments (id, issue_id, author_id, body, created_at, updated_at) VALUES ('m', 'open-owned', 'c', 'hi', 't', 't');
      INSERT INTO activities (id, issue_id, actor_id, payload, created_at) VALUES ('a', 'open-owned', 'c', '{}', 't');
      -- Already following, with its own time: left as it is.
      INSERT INTO subscriptions VALUES ('open-owned', 'c', 'earlier');
    )sql"));
  }
  // Opening is the step under test: it has to carry the file from version 2 to the current schema
  // with the rows in place.
  auto store = open_store_file(path);
  ASSERT_TRUE(store) << store.error().display();
  auto lock = store->lock();
  // Each subscription becomes one string, and ORDER BY 1 sorts by that whole string, so the
  // expected list below is in plain text order.
  auto st = lock->conn().prepare("SELECT issue_id || ' ' || user_id || ' ' || created_at FROM subscriptions ORDER BY 1");
  auto subs = st->all([](const sqlite::Row& r) { return r.text(0); });
  // Creator and assignee both follow, from the time the issue was created. When they are one
  // person there is one row, as for open-self; the archived issue has none, and the subscription
  // that existed keeps its time, "earlier".
  std::vector<std::string> expected = {
      "open-owned c earlier",
      "open-owned o 2024-01-01 00:00:00+00:00",
      "open-self c 2024-01-02 00:00:00+00:00",
      "open-unowned c 2024-01-03 00:00:00+00:00",
  };
  EXPECT_EQ(subs.value(), expected);
  auto& conn = lock->conn();
  // All four issues count, the archived one too: the column's default reaches old rows whether or
  // not they were given followers.
  EXPECT_EQ(conn.query_integer("SELECT count(*) FROM issues WHERE via = 'app'").value(), 4);
  // body_state is declared without a default, so an old comment reads NULL there, while via, which
  // is NOT NULL, needs its 'app'.
  EXPECT_EQ(conn.query_integer("SELECT count(*) FROM comments WHERE via = 'app' AND body_state IS NULL").value(), 1);
  EXPECT_EQ(conn.query_integer("SELECT count(*) FROM activities WHERE via = 'app'").value(), 1);
  EXPECT_EQ(conn.query_integer("SELECT count(*) FROM workflow_states WHERE icon = ''").value(), 1);
}

}  // namespace
}  // namespace wenlo
