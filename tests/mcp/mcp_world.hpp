// A small machine for the server to read: two workspaces, a workspace with
// two teams, projects, a goal, comments, a running cycle and notes with
// pictures. Shared by the tool tests and the client checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/model/issue.hpp"
#include "core/model/planning.hpp"
#include "core/model/sticky.hpp"
#include "core/model/workspace.hpp"
#include "core/records/comments.hpp"
#include "core/records/goals.hpp"
#include "core/model/issue_changes.hpp"
#include "core/records/issue_create.hpp"
#include "core/records/projects.hpp"
#include "core/records/teams.hpp"
#include "core/records/users.hpp"
#include "core/store/settings.hpp"
#include "core/records/stickies.hpp"
#include "core/store/store.hpp"

namespace wenlo::test {

// Fills a store with a fixed set of records and hands back copies of them, so that tests can use
// real ids and compare answers with known data. build_mcp_world does the work in dependency order,
// with workspaces before teams, teams before tasks, and notes before their pictures, and passes on
// the ids that earlier steps returned. The copies are snapshots: a later change in the store does
// not reach them, and old_site was copied before it was archived. Expected answers elsewhere rely
// on the names, the filing order and the sizes chosen here.
struct McpWorld {
  std::string user_id = "user-you";
  Workspace home, work;
  Team product, quality, ops;  // product and quality in Home, ops in Work
  Project website, web_shop, old_site;
  Initiative growth;
  Issue fix_login, write_docs, quality_task, ops_task;
  Sticky groceries, grocery_list;
  std::vector<std::uint8_t> picture_a, picture_b;
};

// Takes both the workspace and the team id from `team`, so the two cannot disagree. Call order
// matters to the tests: the first two Product tasks are expected as PRD-1 and PRD-2.
inline Issue file_task(const Store& store, const Team& team, const std::string& user, const std::string& title,
                       Priority priority = Priority::None) {
  NewIssue n;
  n.workspace_id = team.workspace_id;
  n.team_id = team.id;
  n.title = title;
  n.creator_id = user;
  n.priority = priority;
  return create_issue(store, n).value();
}

// Needs `w.home` and `w.user_id` to be filled in already. Times are a fixed base plus an offset,
// so the order of notes does not depend on the clock: Groceries at 20 is later than grocery list
// at 10, and the tests expect it first.
inline Sticky save_note(const Store& store, const McpWorld& w, const std::string& id, const std::string& title,
                        const std::string& content, std::int64_t updated_second) {
  Sticky s;
  s.id = id;
  s.workspace_id = w.home.id;
  s.owner_id = w.user_id;
  s.title = title;
  s.content = content;
  s.boxes = "[]";
  s.theme = "dark";
  s.created_at = Timestamp::from_parts(1767225600, 0);
  s.updated_at = Timestamp::from_parts(1767225600 + updated_second, 0);
  save_sticky(store, s).value();
  return s;
}

inline McpWorld build_mcp_world(const Store& store) {
  McpWorld w;
  upsert_user(store, User{.id = w.user_id, .email = "", .display_name = "You", .created_at = store.now()}).value();
  // The same id is the creator of the tasks and the owner of the notes, which makes them the local
  // user's own.
  write_setting(store, setting::kLocalUserId, w.user_id).value();
  w.home = create_workspace(store, "Home", "home").value();
  w.work = create_workspace(store, "Work", "work").value();
  // Home is the active workspace, so Ops and its task serve as the ones out of reach.
  write_setting(store, setting::kActiveWorkspaceId, w.home.id).value();
  w.product = create_team(store, w.home.id, "Product", "PRD").value();
  w.quality = create_team(store, w.home.id, "Quality", "QA").value();
  w.ops = create_team(store, w.work.id, "Ops", "OPS").value();

  w.website = create_project(store, NewProject{.workspace_id = w.home.id, .name = "Website"}).value();
  // Shares the start "web" with Website, which makes that word ambiguous, while "shop" fits this
  // project alone.
  w.web_shop = create_project(store, NewProject{.workspace_id = w.home.id, .name = "Web shop"}).value();
  w.old_site = create_project(store, NewProject{.workspace_id = w.home.id, .name = "Old site"}).value();
  w.growth = create_initiative(store, w.home.id, "Growth").value();
  // Linked before archiving, so the goal keeps a link to a project that the lists no longer show.
  set_initiative_projects(store, w.growth.id, {w.old_site.id}).value();
  archive_project(store, w.old_site.id, true).value();

  w.fix_login = file_task(store, w.product, w.user_id, "Fix login", Priority::High);
  // The returned task replaces the first copy, which had no project id yet.
  w.fix_login = set_issue_project(store, w.fix_login.id, w.user_id, w.website.id).value();
  w.write_docs = file_task(store, w.product, w.user_id, "Write docs");
  w.quality_task = file_task(store, w.quality, w.user_id, "Check the release");
  w.ops_task = file_task(store, w.ops, w.user_id, "Rotate keys");
  // Added and deleted again, so that a live comment has a deleted one before it and answers can be
  // checked for leaving it out.
  auto gone = add_comment(store, w.fix_login.id, w.user_id, "First guess", std::nullopt).value();
  delete_comment(store, gone.id).value();
  add_comment(store, w.fix_login.id, w.user_id, "Seen on Safari", std::nullopt).value();

  // Both titles contain "grocer", which gives read_note an ambiguous name to refuse.
  w.groceries = save_note(store, w, "note-groceries", "Groceries", "<p>Buy <b>milk</b></p>", 20);
  w.grocery_list = save_note(store, w, "note-grocery-list", "grocery list", "", 10);
  w.picture_a = {0x89, 'P', 'N', 'G', 0, 1, 2, 3};
  // 1536 bytes are one and a half KB and are expected to be listed as 2KB. The 8 bytes of the
  // other picture come out as 0KB.
  w.picture_b.assign(1536, 0x5a);
  add_note_image(store, w.groceries.id, "screen.png", "image/png", w.picture_a).value();
  add_note_image(store, w.groceries.id, "", "image/jpeg", w.picture_b).value();
  return w;
}

}  // namespace wenlo::test
