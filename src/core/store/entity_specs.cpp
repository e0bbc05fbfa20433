/*
 * Describes sixteen tables as compile-time data, pairing the JSON keys of a row's fields with
 * their columns and value kinds. Small helper functions build the field entries, which are grouped
 * per table by when a field may be set: changeable later, required with the first operation, or
 * taken only on insert. Each table also lists its timestamp columns and the tables its id fields
 * point to. ENTITY_SPECS ties these lists together, and find_entity_spec looks a table up by name.
 * Everything has static storage, so the entries can refer to the lists and callers can keep the
 * pointer they get.
 */
#include "core/store/entity_specs.hpp"

#include "core/model/enums.hpp"

namespace wenlo {

namespace {

using K = ColumnKind;
using W = std::string_view;

// The word lists are taken from the JSON traits of the enumerations, so a word added there is
// known here without a second edit. These are views of those arrays, not copies.
constexpr std::span<const W> kStateKinds = json::Traits<StateKind>::words;
constexpr std::span<const W> kPriorities = json::Traits<Priority>::words;
constexpr std::span<const W> kProjectStatuses = json::Traits<ProjectStatus>::words;
constexpr std::span<const W> kCadences = json::Traits<Cadence>::words;

// The first argument is the JSON key and the second the column name. The opt_ forms differ only in
// the trailing true, which marks a field that may be null.
constexpr ColumnSpec text(W key, W column) { return {key, column, K::Text}; }
constexpr ColumnSpec opt_text(W key, W column) { return {key, column, K::Text, true}; }
constexpr ColumnSpec integer(W key, W column) { return {key, column, K::Integer}; }
constexpr ColumnSpec opt_integer(W key, W column) { return {key, column, K::Integer, true}; }
constexpr ColumnSpec flag(W key, W column) { return {key, column, K::Flag}; }
constexpr ColumnSpec time(W key, W column) { return {key, column, K::Timestamp}; }
constexpr ColumnSpec opt_time(W key, W column) { return {key, column, K::Timestamp, true}; }
// Shares its name with the json namespace used above. That works because a name before :: is
// looked up only as a namespace or type, so json::Traits does not find this function.
constexpr ColumnSpec json(W key, W column) { return {key, column, K::Json}; }
// The false is written out only to reach the word list, which comes after the null flag in the
// aggregate. An enumeration that may be null would need a helper of its own.
constexpr ColumnSpec words(W key, W column, std::span<const W> list) { return {key, column, K::Enumeration, false, list}; }

// Bare column names, with no JSON key. Within one table a time column is either in one of these
// lists or a field of its own, never both: comments take createdAt as a field and therefore use
// the list with only updated_at.
constexpr W kCreated[] = {"created_at"};
constexpr W kCreatedUpdated[] = {"created_at", "updated_at"};
constexpr W kUpdated[] = {"updated_at"};

// Shared by the tables whose single required field is the workspace: projects, labels, initiatives
// and templates. Adding a field here changes all four.
constexpr ColumnSpec kWorkspaceId[] = {text("workspaceId", "workspace_id")};
// A reference names its field by JSON key, not by column, followed by the table that the id
// belongs to.
constexpr EntityRef kInWorkspace[] = {{"workspaceId", "workspaces", true}};

// 1 workspaces
constexpr ColumnSpec kWorkspacesMutable[] = {text("name", "name"), opt_text("icon", "icon")};
// The slug is in this list and not in the mutable one, so it is set with the first operation and
// does not change later. The email of a user is treated the same way.
constexpr ColumnSpec kWorkspacesRequired[] = {text("slug", "slug")};

// 2 users
constexpr ColumnSpec kUsersMutable[] = {text("displayName", "display_name"), opt_text("avatarUrl", "avatar_url")};
constexpr ColumnSpec kUsersRequired[] = {text("email", "email")};

// 3 teams: the key must come with the first operation and may change later.
constexpr ColumnSpec kTeamsMutable[] = {text("name", "name"), opt_text("icon", "icon"), opt_text("color", "color"),
                                        text("key", "key")};
constexpr ColumnSpec kTeamsRequired[] = {text("workspaceId", "workspace_id"), text("key", "key")};

// 4 workflow_states
constexpr ColumnSpec kStatesMutable[] = {text("name", "name"), text("color", "color"), text("position", "position"),
                                         text("icon", "icon")};
// The team is fixed once the column exists, in keeping with Store::move_column, which accepts
// neighbours from the column's own board only.
constexpr ColumnSpec kStatesRequired[] = {text("teamId", "team_id"), words("kind", "kind", kStateKinds)};
constexpr EntityRef kStatesRefs[] = {{"teamId", "teams", true}};

// 5 projects
constexpr ColumnSpec kProjectsMutable[] = {
    text("name", "name"),           text("description", "description"), words("status", "status", kProjectStatuses),
    opt_text("leadId", "lead_id"),  opt_text("icon", "icon"),           opt_text("color", "color"),
    opt_time("startDate", "start_date"), opt_time("targetDate", "target_date"), text("position", "position"),
    opt_time("archivedAt", "archived_at")};
// The target table has to be spelled out because it does not always follow from the key: leadId
// points to users, as assigneeId and creatorId do for issues.
constexpr EntityRef kProjectsRefs[] = {{"workspaceId", "workspaces", true}, {"leadId", "users", false}};

// 6 cycles
constexpr ColumnSpec kCyclesMutable[] = {opt_text("name", "name"), time("startsAt", "starts_at"),
                                         time("endsAt", "ends_at"), opt_time("completedAt", "completed_at")};
// The number is set once. Store::create_cycle gives a cycle the team's highest number plus one, so
// after cycles 1 and 2 the next is 3, and a team's first cycle is 1.
constexpr ColumnSpec kCyclesRequired[] = {text("teamId", "team_id"), integer("number", "number")};
constexpr EntityRef kCyclesRefs[] = {{"teamId", "teams", true}};

// 7 milestones
constexpr ColumnSpec kMilestonesMutable[] = {text("name", "name"), text("description", "description"),
                                             opt_time("targetDate", "target_date"), text("position", "position"),
                                             opt_time("completedAt", "completed_at")};
constexpr ColumnSpec kMilestonesRequired[] = {text("projectId", "project_id")};
constexpr EntityRef kMilestonesRefs[] = {{"projectId", "projects", true}};

// 8 labels
constexpr ColumnSpec kLabelsMutable[] = {text("name", "name"), text("color", "color"),
                                         opt_text("description", "description")};

// 9 initiatives
constexpr ColumnSpec kInitiativesMutable[] = {text("name", "name"), text("description", "description"),
                                              opt_time("targetDate", "target_date"), text("position", "position"),
                                              opt_time("archivedAt", "archived_at")};

// 10 views
constexpr ColumnSpec kViewsMutable[] = {text("name", "name"),         opt_text("description", "description"),
                                        json("spec", "spec"),         flag("shared", "shared"),
                                        text("position", "position"), opt_text("teamId", "team_id")};
constexpr ColumnSpec kViewsRequired[] = {text("workspaceId", "workspace_id"), text("ownerId", "owner_id")};
// The last value is not simply the reverse of the null flag: ownerId is a required field that
// cannot be null, yet its reference carries false. Check both when changing either.
constexpr EntityRef kViewsRefs[] = {
    {"workspaceId", "workspaces", true}, {"ownerId", "users", false}, {"teamId", "teams", false}};

// 11 templates
constexpr ColumnSpec kTemplatesMutable[] = {text("name", "name"), json("payload", "payload"),
                                            text("position", "position"), opt_text("teamId", "team_id")};
constexpr EntityRef kTemplatesRefs[] = {{"workspaceId", "workspaces", true}, {"teamId", "teams", false}};

// 12 recurrences
constexpr ColumnSpec kRecurrencesMutable[] = {words("cadence", "cadence", kCadences), integer("interval", "interval"),
                                              time("nextRunAt", "next_run_at"), opt_time("lastRunAt", "last_run_at"),
                                              flag("enabled", "enabled")};
// The workspace, team and template are fixed for the life of a recurrence; only its schedule and
// its enabled flag are mutable.
constexpr ColumnSpec kRecurrencesRequired[] = {text("workspaceId", "workspace_id"), text("teamId", "team_id"),
                                               text("templateId", "template_id")};
constexpr EntityRef kRecurrencesRefs[] = {
    {"workspaceId", "workspaces", true}, {"teamId", "teams", true}, {"templateId", "templates", true}};

// 13 issues
constexpr ColumnSpec kIssuesMutable[] = {
    text("title", "title"),
    text("stateId", "state_id"),
    words("priority", "priority", kPriorities),
    opt_integer("estimate", "estimate"),
    opt_text("assigneeId", "assignee_id"),
    opt_text("parentId", "parent_id"),
    opt_text("projectId", "project_id"),
    opt_text("cycleId", "cycle_id"),
    opt_text("milestoneId", "milestone_id"),
    opt_time("startDate", "start_date"),
    opt_time("dueDate", "due_date"),
    text("position", "position"),
    opt_time("completedAt", "completed_at"),
    opt_time("archivedAt", "archived_at"),
};
constexpr ColumnSpec kIssuesRequired[] = {text("workspaceId", "workspace_id"), text("teamId", "team_id"),
                                          integer("number", "number"), text("creatorId", "creator_id")};
// `via` is in neither the mutable nor the required list: it belongs to the making of the task and
// later changes leave it alone.
constexpr ColumnSpec kIssuesInsertOnly[] = {text("via", "via")};
// Covers id fields from both the mutable and the required list. stateId may change but still
// carries true, since a task has to be in some column; Store::delete_column moves tasks elsewhere
// for the same reason. parentId points back into issues itself.
constexpr EntityRef kIssuesRefs[] = {
    {"workspaceId", "workspaces", true}, {"teamId", "teams", true},         {"creatorId", "users", true},
    {"stateId", "workflow_states", true}, {"assigneeId", "users", false},   {"parentId", "issues", false},
    {"projectId", "projects", false},    {"cycleId", "cycles", false},      {"milestoneId", "milestones", false}};

// 14 comments: a comment keeps the time it was written on its own device.
constexpr ColumnSpec kCommentsMutable[] = {text("body", "body"), opt_time("deletedAt", "deleted_at")};
constexpr ColumnSpec kCommentsRequired[] = {text("issueId", "issue_id"), text("authorId", "author_id")};
// A comment's parentId is taken on insert only, so a reply stays under the comment it was written
// for. The parentId of an issue, by contrast, is mutable.
constexpr ColumnSpec kCommentsInsertOnly[] = {time("createdAt", "created_at"), opt_text("parentId", "parent_id"),
                                              text("via", "via")};
constexpr EntityRef kCommentsRefs[] = {
    {"issueId", "issues", true}, {"authorId", "users", true}, {"parentId", "comments", false}};

// 15 time_entries
constexpr ColumnSpec kTimeEntriesMutable[] = {opt_time("endedAt", "ended_at"), text("note", "note")};
// The start is fixed with the first operation, while the end is mutable and may be null, so an
// entry can be stored before it has ended.
constexpr ColumnSpec kTimeEntriesRequired[] = {text("issueId", "issue_id"), text("userId", "user_id"),
                                               time("startedAt", "started_at")};
constexpr EntityRef kTimeEntriesRefs[] = {{"issueId", "issues", true}, {"userId", "users", true}};

// 16 attachments: nothing changes once written; one of the two owners is null.
constexpr ColumnSpec kAttachmentsRequired[] = {
    text("workspaceId", "workspace_id"), opt_text("projectId", "project_id"), opt_text("issueId", "issue_id"),
    text("name", "name"),                text("mime", "mime"),                integer("size", "size"),
    text("data", "data")};
// Both owner references carry false because either may be null; the workspace is the one that
// carries true.
constexpr EntityRef kAttachmentsRefs[] = {
    {"workspaceId", "workspaces", true}, {"projectId", "projects", false}, {"issueId", "issues", false}};

}  // namespace

// Each entry gives the table, then its mutable, required and insert-only fields, its timestamp
// columns and its references; {} stands for an empty list. Every table comes after the tables it
// refers to, apart from issues and comments, which also refer to themselves. Keep the size in step
// with the entries: one too small does not compile, but one too large adds blank specs at the end
// without an error.
constexpr std::array<EntitySpec, 16> ENTITY_SPECS = {{
    {"workspaces", kWorkspacesMutable, kWorkspacesRequired, {}, kCreatedUpdated, {}},
    {"users", kUsersMutable, kUsersRequired, {}, kCreated, {}},
    {"teams", kTeamsMutable, kTeamsRequired, {}, kCreatedUpdated, kInWorkspace},
    {"workflow_states", kStatesMutable, kStatesRequired, {}, {}, kStatesRefs},
    {"projects", kProjectsMutable, kWorkspaceId, {}, kCreatedUpdated, kProjectsRefs},
    {"cycles", kCyclesMutable, kCyclesRequired, {}, {}, kCyclesRefs},
    {"milestones", kMilestonesMutable, kMilestonesRequired, {}, kCreated, kMilestonesRefs},
    {"labels", kLabelsMutable, kWorkspaceId, {}, {}, kInWorkspace},
    {"initiatives", kInitiativesMutable, kWorkspaceId, {}, kCreatedUpdated, kInWorkspace},
    {"views", kViewsMutable, kViewsRequired, {}, kCreatedUpdated, kViewsRefs},
    {"templates", kTemplatesMutable, kWorkspaceId, {}, kCreatedUpdated, kTemplatesRefs},
    {"recurrences", kRecurrencesMutable, kRecurrencesRequired, {}, kCreated, kRecurrencesRefs},
    {"issues", kIssuesMutable, kIssuesRequired, kIssuesInsertOnly, kCreatedUpdated, kIssuesRefs},
    {"comments", kCommentsMutable, kCommentsRequired, kCommentsInsertOnly, kUpdated, kCommentsRefs},
    {"time_entries", kTimeEntriesMutable, kTimeEntriesRequired, {}, kCreated, kTimeEntriesRefs},
    {"attachments", {}, kAttachmentsRequired, {}, kCreated, kAttachmentsRefs},
}};

// Compares names exactly, case included, by walking the list. The result points into ENTITY_SPECS
// and must not be freed; an unknown table gives null, which the caller has to test for.
const EntitySpec* find_entity_spec(std::string_view table) {
  for (const EntitySpec& spec : ENTITY_SPECS)
    if (spec.table == table) return &spec;
  return nullptr;
}

}  // namespace wenlo
