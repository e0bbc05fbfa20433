/*
 * Turns query rows into model records. Each mapper fills a local record through a RowReader, whose
 * chained calls pair a column with a member, and ends in done(), which hands back the record or
 * the failure met on the way. Most mappers find columns by name, so the order of a SELECT does not
 * matter to them; the ones that pass numbers depend on it entirely. JSON columns are first read as
 * text into a local, then converted into their member with an Unreadable value that says which
 * kind of content was bad.
 */
#include "core/store/row_mappers.hpp"

#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "core/store/row_reader.hpp"
#include "core/store/store_errors.hpp"
#include "core/util/unicode.hpp"

namespace wenlo {

Result<Workspace> row_to_workspace(const sqlite::Row& row) {
  Workspace w;
  RowReader r(row);
  // The same call serves text, flags, numbers and times, since the member passed in decides the
  // form the column is read in. Changing a member's type therefore changes what is accepted from
  // the column.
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

Result<Label> row_to_label(const sqlite::Row& row) {
  Label l;
  RowReader r(row);
  r("id", l.id)("workspace_id", l.workspace_id)("name", l.name)("color", l.color)("description", l.description);
  return r.done(std::move(l));
}

// Archived and completed issues map like the others: the two times are simply carried along, so
// leaving such rows out is up to the query.
Result<Issue> row_to_issue(const sqlite::Row& row) {
  Issue i;
  RowReader r(row);
  r("id", i.id)("workspace_id", i.workspace_id)("team_id", i.team_id)("number", i.number)("title", i.title);
  r("description", i.description)("state_id", i.state_id)("priority", i.priority)("estimate", i.estimate);
  r("assignee_id", i.assignee_id)("creator_id", i.creator_id)("parent_id", i.parent_id)("project_id", i.project_id);
  r("cycle_id", i.cycle_id)("milestone_id", i.milestone_id)("start_date", i.start_date)("due_date", i.due_date);
  r("position", i.position)("created_at", i.created_at)("updated_at", i.updated_at);
  r("completed_at", i.completed_at)("archived_at", i.archived_at)("via", i.via);
  return r.done(std::move(i));
}

Result<Project> row_to_project(const sqlite::Row& row) {
  Project p;
  RowReader r(row);
  r("id", p.id)("workspace_id", p.workspace_id)("name", p.name)("description", p.description)("status", p.status);
  r("lead_id", p.lead_id)("icon", p.icon)("color", p.color)("start_date", p.start_date)("target_date", p.target_date);
  r("position", p.position)("created_at", p.created_at)("updated_at", p.updated_at)("archived_at", p.archived_at);
  return r.done(std::move(p));
}

Result<Milestone> row_to_milestone(const sqlite::Row& row) {
  Milestone m;
  RowReader r(row);
  r("id", m.id)("project_id", m.project_id)("name", m.name)("description", m.description);
  r("target_date", m.target_date)("position", m.position)("created_at", m.created_at)("completed_at", m.completed_at);
  return r.done(std::move(m));
}

Result<Cycle> row_to_cycle(const sqlite::Row& row) {
  Cycle c;
  RowReader r(row);
  r("id", c.id)("team_id", c.team_id)("number", c.number)("name", c.name)("starts_at", c.starts_at);
  r("ends_at", c.ends_at)("completed_at", c.completed_at);
  return r.done(std::move(c));
}

Result<Initiative> row_to_initiative(const sqlite::Row& row) {
  Initiative g;
  RowReader r(row);
  r("id", g.id)("workspace_id", g.workspace_id)("name", g.name)("description", g.description);
  r("target_date", g.target_date)("position", g.position)("created_at", g.created_at)("updated_at", g.updated_at);
  r("archived_at", g.archived_at);
  return r.done(std::move(g));
}

// A row with `deleted_at` set still becomes a Comment with its body, so a caller that wants only
// live comments must filter in the query or check the member.
Result<Comment> row_to_comment(const sqlite::Row& row) {
  Comment c;
  RowReader r(row);
  r("id", c.id)("issue_id", c.issue_id)("author_id", c.author_id)("body", c.body)("parent_id", c.parent_id);
  r("created_at", c.created_at)("updated_at", c.updated_at)("deleted_at", c.deleted_at)("via", c.via);
  return r.done(std::move(c));
}

// The `payload` column holds the whole kind of the activity as JSON, so no separate column is read
// for it.
Result<Activity> row_to_activity(const sqlite::Row& row) {
  Activity a;
  std::string payload;
  RowReader r(row);
  // The payload text is taken first, ahead of the ids, so when several columns cannot be read it
  // is the payload that gets reported. Its JSON is converted only after the ids.
  r("payload", payload)("id", a.id)("issue_id", a.issue_id)("actor_id", a.actor_id);
  r.json(payload, a.kind, json::from_text<ActivityKind>, Unreadable::Activity);
  r("created_at", a.created_at)("via", a.via);
  return r.done(std::move(a));
}

Result<View> row_to_view(const sqlite::Row& row) {
  View v;
  std::string spec;
  RowReader r(row);
  r("spec", spec)("id", v.id)("workspace_id", v.workspace_id)("team_id", v.team_id)("owner_id", v.owner_id);
  r("name", v.name)("description", v.description);
  // Must follow the read of `spec` above, as it converts the text that read left in the local.
  r.json(spec, v.spec, json::from_text<ViewSpec>, Unreadable::View);
  r("shared", v.shared)("position", v.position)("created_at", v.created_at)("updated_at", v.updated_at);
  return r.done(std::move(v));
}

Result<Template> row_to_template(const sqlite::Row& row) {
  Template t;
  std::string payload;
  RowReader r(row);
  r("payload", payload)("id", t.id)("workspace_id", t.workspace_id)("team_id", t.team_id)("name", t.name);
  // The payload becomes a typed IssueTemplate here, so a template whose JSON does not fit that
  // shape fails as a row instead of reaching the caller half filled.
  r.json(payload, t.payload, json::from_text<IssueTemplate>, Unreadable::Template);
  r("position", t.position)("created_at", t.created_at)("updated_at", t.updated_at);
  return r.done(std::move(t));
}

Result<Recurrence> row_to_recurrence(const sqlite::Row& row) {
  Recurrence c;
  RowReader r(row);
  r("id", c.id)("workspace_id", c.workspace_id)("team_id", c.team_id)("template_id", c.template_id);
  r("cadence", c.cadence)("interval", c.interval)("next_run_at", c.next_run_at)("last_run_at", c.last_run_at);
  r("enabled", c.enabled)("created_at", c.created_at);
  return r.done(std::move(c));
}

Result<NoteImage> row_to_note_image(const sqlite::Row& row) {
  NoteImage n;
  RowReader r(row);
  // The computed length lands in `bytes`, so a query has to name that expression `size`; selecting
  // the image's own bytes column does not satisfy this read.
  r("id", n.id)("sticky_id", n.sticky_id)("name", n.name)("mime", n.mime)("size", n.bytes)("position", n.position);
  r("created_at", n.created_at);
  return r.done(std::move(n));
}

Result<Attachment> row_to_attachment(const sqlite::Row& row) {
  Attachment a;
  RowReader r(row);
  r("id", a.id)("workspace_id", a.workspace_id)("project_id", a.project_id)("issue_id", a.issue_id);
  r("name", a.name)("mime", a.mime)("size", a.size)("created_at", a.created_at);
  return r.done(std::move(a));
}

// Builds on row_to_attachment, so its query needs the same columns plus `data`. The contents are
// read only once the rest has succeeded, and both parts are moved into the pair to avoid copying a
// large text.
Result<std::pair<Attachment, std::string>> row_to_attachment_with_data(const sqlite::Row& row) {
  auto a = row_to_attachment(row);
  if (!a) return fail(a.error());
  auto data = row.text("data");
  if (!data) return fail(data.error());
  return std::pair{std::move(*a), std::move(*data)};
}

Result<Sticky> row_to_sticky(const sqlite::Row& row) {
  Sticky s;
  // Held as optionals because any of the four may be NULL. With x 10, y 20, width 300 and height
  // NULL, the note maps without geometry and the three known values are dropped.
  std::optional<std::int32_t> x, y;
  std::optional<std::uint32_t> width, height;
  RowReader r(row);
  r("x", x)("y", y)("width", width)("height", height);
  // A note has a place on the screen only when all four are known.
  if (x && y && width && height) s.geometry = StickyGeometry{*x, *y, *width, *height};
  r("id", s.id)("workspace_id", s.workspace_id)("owner_id", s.owner_id)("kind", s.kind)("title", s.title);
  r("title_edited", s.title_edited)("content", s.content)("boxes", s.boxes)("theme", s.theme);
  r("issue_id", s.issue_id)("pinned", s.pinned)("dismissed", s.dismissed)("created_at", s.created_at);
  r("updated_at", s.updated_at);
  return r.done(std::move(s));
}

// `SELECT *` suits row_to_sticky because it looks columns up by name, so their order in the table
// is free. A failure to prepare, bind or read is returned as an error, distinct from the nullopt
// of an unknown id.
Result<std::optional<Sticky>> read_sticky(sqlite::Connection& conn, std::string_view id) {
  auto st = conn.prepare_cached("SELECT * FROM stickies WHERE id = ?1");
  if (!st) return fail(st.error());
  if (auto s = st->bind(1, id); !s) return fail(s.error());
  return st->first(row_to_sticky);
}

Result<TimeEntry> row_to_time_entry(const sqlite::Row& row) {
  TimeEntry t;
  RowReader r(row);
  // Only the position counts here, whatever the columns are called. A query that swaps started_at
  // and ended_at would fill the wrong members, so change the SELECT and these numbers together.
  r(0, t.id)(1, t.issue_id)(2, t.user_id)(3, t.started_at)(4, t.ended_at)(5, t.note);
  return r.done(std::move(t));
}

Result<std::pair<std::string, std::string>> row_to_string_pair(const sqlite::Row& row) {
  std::pair<std::string, std::string> p;
  RowReader r(row);
  r(0, p.first)(1, p.second);
  return r.done(std::move(p));
}

Result<Notification> row_to_notification(const sqlite::Row& row) {
  Notification n;
  // The key and number stay local because the record keeps only the reference joined from them.
  std::string payload, key;
  std::int64_t number = 0;
  RowReader r(row);
  // Column 7 is read ahead of 0 to 6, so an unreadable payload is the failure reported first.
  r(7, payload)(0, n.id)(1, n.issue_id)(2, key)(3, number)(4, n.issue_title)(5, n.actor_id)(6, n.actor_name);
  r.json(payload, n.kind, json::from_text<UpdateKind>, Unreadable::Update);
  r(8, n.created_at)(9, n.read_at);
  // Key "eng" and number 42 give "ENG-42". This runs even after a failed read, when the locals may
  // be unset, but done() then returns the failure and the text is dropped.
  n.issue_reference = to_upper(key) + "-" + std::to_string(number);
  return r.done(std::move(n));
}

Result<Automation> row_to_automation(const sqlite::Row& row) {
  Automation a;
  std::string trigger, conditions, actions;
  RowReader r(row);
  // The order is id, team_id, name, enabled, then the three JSON texts. All seven columns are read
  // before any JSON is converted, so an unreadable column is reported ahead of a malformed
  // trigger.
  r(0, a.id)(1, a.team_id)(2, a.name)(3, a.enabled)(4, trigger)(5, conditions)(6, actions);
  // The rule columns use from_value, which works on an already parsed JSON value, where the other
  // mappers use from_text on the raw text. Each part has its own Unreadable value, so the error
  // tells which of the three was bad.
  r.rule_json(trigger, a.when, json::from_value<Trigger>, Unreadable::Trigger);
  r.rule_json(conditions, a.conditions, json::from_value<std::vector<Condition>>, Unreadable::Conditions);
  r.rule_json(actions, a.then, json::from_value<std::vector<Action>>, Unreadable::Actions);
  return r.done(std::move(a));
}

Result<SyncOp> row_to_sync_op(const sqlite::Row& row) {
  SyncOp op;
  std::string payload;
  std::int64_t counter = 0;
  RowReader r(row);
  r(5, payload)(0, op.id)(1, op.workspace_id)(2, op.entity)(3, op.entity_id)(4, op.op);
  r.json(payload, op.fields, json::from_text<std::vector<FieldOp>>, Unreadable::Op);
  // Columns 6 to 8 together form the operation's one clock value, `at`: wall, counter and device.
  r(6, op.at.wall)(7, counter)(8, op.at.device);
  // The counter is read as 64 bits and then narrowed, so a stored 4294967301 becomes 5.
  op.at.counter = static_cast<std::uint32_t>(counter);  // the low 32 bits
  return r.done(std::move(op));
}

}  // namespace wenlo
