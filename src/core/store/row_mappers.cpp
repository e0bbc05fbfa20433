#include "core/store/row_mappers.hpp"

#include "core/store/row_reader.hpp"

namespace wenlo {

Result<Workspace> row_to_workspace(const sqlite::Row& row) {
  Workspace w;
  RowReader r(row);
  r("id", w.id)("name", w.name)("slug", w.slug)("icon", w.icon)("e2ee_enabled", w.e2ee_enabled);
  r("created_at", w.created_at)("updated_at", w.updated_at);
  return r.done(std::move(w));
}

Result<User> row_to_user(const sqlite::Row& row) {
  User u;
  RowReader r(row);
  r("id", u.id)("email", u.email)("display_name", u.display_name)("avatar_url", u.avatar_url);
  r("created_at", u.created_at);
  return r.done(std::move(u));
}

Result<Team> row_to_team(const sqlite::Row& row) {
  Team t;
  RowReader r(row);
  r("id", t.id)("workspace_id", t.workspace_id)("name", t.name)("key", t.key)("icon", t.icon)("color", t.color);
  r("next_issue_number", t.next_issue_number)("created_at", t.created_at)("updated_at", t.updated_at);
  return r.done(std::move(t));
}

Result<WorkflowState> row_to_workflow_state(const sqlite::Row& row) {
  WorkflowState s;
  RowReader r(row);
  r("id", s.id)("team_id", s.team_id)("name", s.name)("kind", s.kind)("color", s.color)("position", s.position);
  r("icon", s.icon);
  return r.done(std::move(s));
}

}  // namespace wenlo
