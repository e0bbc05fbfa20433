/*
 * Describes, at compile time, the columns and references of the sixteen tables that replicas
 * exchange. A column is given by record type, JSON key and kind; spec<> compares kind and
 * nullability with the record's member and takes the column name from the record's field table, so
 * a renamed or retyped member stops the build. Two columns, a view's spec and an attachment's
 * data, are written by hand through beside and skip that comparison. The arrays are gathered per
 * table in ENTITY_SPECS, which find_entity_spec searches, and column_values.cpp reads each
 * ColumnSpec to check a value.
 */
#include "core/replica/entity_specs.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/model/enums.hpp"
#include "core/model/issue_fields.hpp"
#include "core/model/planning_fields.hpp"
#include "core/model/view_fields.hpp"
#include "core/model/workspace_fields.hpp"

namespace wenlo {

namespace {

using K = ColumnKind;
using W = std::string_view;

// These lists are shared with the JSON traits of the enums, so a word added there is accepted by
// checked_word without a change here.
constexpr std::span<const W> kStateKinds = json::Traits<StateKind>::words;
constexpr std::span<const W> kPriorities = json::Traits<Priority>::words;
constexpr std::span<const W> kProjectStatuses = json::Traits<ProjectStatus>::words;
constexpr std::span<const W> kCadences = json::Traits<Cadence>::words;

// A key as a template argument, so that its column is worked out at compile time.
template <std::size_t N>
struct Key {
  // Public, because a class used as the type of a template argument may have no private members.
  char text[N]{};
  // Not explicit, so that a plain literal can stand as the argument, as in text<Label,
  // "workspaceId">.
  constexpr Key(const char (&key)[N]) { std::copy_n(key, N, text); }
  // N counts the literal's closing zero, which the view leaves out: "teamId" has N = 7 and a view
  // of 6 characters.
  constexpr W view() const { return W(text, N - 1); }
};

// One array for each distinct key, in static storage, so a string_view into it stays valid for the
// whole run. "teamId" becomes "team_id".
template <Key key>
inline constexpr auto kSnakeCase = [] {
  // Sized exactly, with no closing zero, so it must be read together with its size and not as a C
  // string.
  std::array<char, json::snake_case_size(key.view())> out{};
  json::write_snake_case(key.view(), out.begin());
  return out;
}();

// The column the record's field table gives the key: the one it names, else
// the key in snake_case. A key the record does not have fails the build.
template <class T, Key key>
constexpr W column_of() {
  // Three outcomes share this one value: a column name, empty when the field leaves its name to
  // the snake_case rule, and "?" when no field matched.
  constexpr W named = [] {
    W column;
    // Kept apart from the column, since a field that was found may have an empty column name.
    bool found = false;
    std::apply([&](const auto&... f) { ((f.key == key.view() ? (column = f.column, found = true) : false), ...); },
               json::RecordDef<T>::fields);
    return found ? column : W("?");
  }();
  // Reports a mistyped key in plain words where the column is worked out.
  static_assert(named != "?", "no field of the record has this key");
  // For a field that names no column, the name comes from the key: the team id of a workflow state
  // is "team_id", as the queries in column_heirs.cpp spell it.
  if constexpr (named.empty()) {
    return W(kSnakeCase<key>.data(), kSnakeCase<key>.size());
  } else {
    return named;
  }
}

// The member type of the record's field with this key.
template <class T, Key key>
constexpr std::size_t field_index() {
  using Fields = std::remove_cvref_t<decltype(json::RecordDef<T>::fields)>;
  // Starts one past the last field. If no key matches, that value remains, and MemberOf then fails
  // to compile instead of picking a wrong member.
  std::size_t index = std::tuple_size_v<Fields>;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((std::get<I>(json::RecordDef<T>::fields).key == key.view() ? (index = I, true) : false) || ...);
  }(std::make_index_sequence<std::tuple_size_v<Fields>>{});
  return index;
}

// The C++ type declared for the field, still wrapped in std::optional where the record has it so;
// Held takes the wrapper off.
template <class T, Key key>
using MemberOf = typename std::tuple_element_t<field_index<T, key>(),
                                               std::remove_cvref_t<decltype(json::RecordDef<T>::fields)>>::Member;

// Splits a member type into the type it holds and whether it can be absent. A plain member cannot
// be, so its column must not be declared nullable.
template <class M>
struct Held {
  using type = M;
  static constexpr bool nullable = false;
};
// Chosen for optional members: std::optional<std::string> holds std::string and is nullable, which
// fits opt_text and not text.
template <class M>
struct Held<std::optional<M>> {
  using type = M;
  static constexpr bool nullable = true;
};

// Whether a member of type M holds what a column of this kind and
// nullability does.
template <class M>
constexpr bool holds(ColumnKind kind, bool nullable) {
  using V = typename Held<M>::type;
  // Checked in both directions: an optional member in a column that refuses null fails, and so
  // does a plain member in a nullable column.
  if (Held<M>::nullable != nullable) return false;
  switch (kind) {
    case K::Text: return std::is_same_v<V, std::string>;
    // bool is an integral type in C++, so it is shut out here and left to Flag.
    case K::Integer: return std::is_integral_v<V> && !std::is_same_v<V, bool>;
    case K::Flag: return std::is_same_v<V, bool>;
    case K::Timestamp: return std::is_same_v<V, Timestamp>;
    // Any other class counts as JSON. Strings and timestamps are named because they have kinds of
    // their own.
    case K::Json: return std::is_class_v<V> && !std::is_same_v<V, std::string> && !std::is_same_v<V, Timestamp>;
    case K::Enumeration: return std::is_enum_v<V>;
  }
  return false;
}

// The column of a field of the record T, by its key; its kind and
// nullability must be those of the member, or the build fails.
template <class T, Key key, ColumnKind kind, bool nullable = false>
constexpr ColumnSpec spec(std::span<const W> list = {}) {
  static_assert(holds<MemberOf<T, key>>(kind, nullable), "the column's kind or nullability is not the member's");
  // Key and column are views into static storage, and the word list is a span, so the list given
  // must outlive the spec.
  return {key.view(), column_of<T, key>(), kind, nullable, list};
}

// Shorthands for spec<>, one a column kind.
template <class T, Key key>
constexpr ColumnSpec text = spec<T, key, K::Text>();
template <class T, Key key>
constexpr ColumnSpec opt_text = spec<T, key, K::Text, true>();
template <class T, Key key>
constexpr ColumnSpec integer = spec<T, key, K::Integer>();
template <class T, Key key>
constexpr ColumnSpec opt_integer = spec<T, key, K::Integer, true>();
template <class T, Key key>
constexpr ColumnSpec flag = spec<T, key, K::Flag>();
template <class T, Key key>
constexpr ColumnSpec time = spec<T, key, K::Timestamp>();
template <class T, Key key>
constexpr ColumnSpec opt_time = spec<T, key, K::Timestamp, true>();
// May share its name with the json namespace because it lies in the unnamed namespace, a scope of
// its own. A name before :: is not looked up among variables, so json:: still means the namespace.
template <class T, Key key>
constexpr ColumnSpec json = spec<T, key, K::Json>();
// A function and not a variable like the others, because the list of words has to be passed in.
template <class T, Key key>
constexpr ColumnSpec words(std::span<const W> list) {
  return spec<T, key, K::Enumeration>(list);
}

// A key that is no field of the record: a value kept beside it.
constexpr ColumnSpec beside(W key, W column, ColumnKind kind) { return {key, column, kind}; }

// These are column names as SQL has them, not record keys, so nothing compares them with a
// record's fields.
constexpr W kCreated[] = {"created_at"};
constexpr W kCreatedUpdated[] = {"created_at", "updated_at"};
constexpr W kUpdated[] = {"updated_at"};

// Every record of these names it alike.
constexpr ColumnSpec kWorkspaceId[] = {text<Label, "workspaceId">};
// Names the key that holds the reference and the table it points into; three tables below share
// it.
constexpr EntityRef kInWorkspace[] = {{"workspaceId", "workspaces", true, true}};

// 1 workspaces
constexpr ColumnSpec kWorkspacesMutable[] = {text<Workspace, "name">, opt_text<Workspace, "icon">};
constexpr ColumnSpec kWorkspacesRequired[] = {text<Workspace, "slug">};

// 2 users
constexpr ColumnSpec kUsersMutable[] = {text<User, "displayName">, opt_text<User, "avatarUrl">};
constexpr ColumnSpec kUsersRequired[] = {text<User, "email">};

// 3 teams: the key must come with the first operation and may change later.
constexpr ColumnSpec kTeamsMutable[] = {text<Team, "name">, opt_text<Team, "icon">, opt_text<Team, "color">,
                                        text<Team, "key">};
constexpr ColumnSpec kTeamsRequired[] = {text<Team, "workspaceId">, text<Team, "key">};

// 4 workflow_states
constexpr ColumnSpec kStatesMutable[] = {text<WorkflowState, "name">, text<WorkflowState, "color">,
                                         text<WorkflowState, "position">, text<WorkflowState, "icon">};
// Together with the mutable list this makes six columns, the same six that standing_column
// journals. A column added to either list needs a value there too, and its kind "unstarted" must
// stay one of these words.
constexpr ColumnSpec kStatesRequired[] = {text<WorkflowState, "teamId">, words<WorkflowState, "kind">(kStateKinds)};
constexpr EntityRef kStatesRefs[] = {{"teamId", "teams", true, true}};

// 5 projects
constexpr ColumnSpec kProjectsMutable[] = {
    text<Project, "name">,          text<Project, "description">,    words<Project, "status">(kProjectStatuses),
    opt_text<Project, "leadId">,    opt_text<Project, "icon">,       opt_text<Project, "color">,
    opt_time<Project, "startDate">, opt_time<Project, "targetDate">, text<Project, "position">,
    opt_time<Project, "archivedAt">};
// The lead may be null, as the column above is nullable, while the workspace is a plain text
// column.
constexpr EntityRef kProjectsRefs[] = {{"workspaceId", "workspaces", true, true}, {"leadId", "users", false}};

// 6 cycles
// A cycle's number, like a task's, may be given up to an older claim on it.
constexpr ColumnSpec kCyclesMutable[] = {opt_text<Cycle, "name">, time<Cycle, "startsAt">, time<Cycle, "endsAt">,
                                         opt_time<Cycle, "completedAt">, integer<Cycle, "number">};
// The number is in both lists, since it is needed at the start and can change afterwards.
constexpr ColumnSpec kCyclesRequired[] = {text<Cycle, "teamId">, integer<Cycle, "number">};
constexpr EntityRef kCyclesRefs[] = {{"teamId", "teams", true, true}};

// 7 milestones
constexpr ColumnSpec kMilestonesMutable[] = {text<Milestone, "name">, text<Milestone, "description">,
                                             opt_time<Milestone, "targetDate">, text<Milestone, "position">,
                                             opt_time<Milestone, "completedAt">};
// The project is in this list and not the mutable one, so a milestone's project is not among the
// columns that change.
constexpr ColumnSpec kMilestonesRequired[] = {text<Milestone, "projectId">};
constexpr EntityRef kMilestonesRefs[] = {{"projectId", "projects", true, true}};

// 8 labels
constexpr ColumnSpec kLabelsMutable[] = {text<Label, "name">, text<Label, "color">, opt_text<Label, "description">};

// 9 initiatives
constexpr ColumnSpec kInitiativesMutable[] = {text<Initiative, "name">, text<Initiative, "description">,
                                              opt_time<Initiative, "targetDate">, text<Initiative, "position">,
                                              opt_time<Initiative, "archivedAt">};

// 10 views
constexpr ColumnSpec kViewsMutable[] = {
    text<View, "name">,   opt_text<View, "description">, beside("spec", "spec", K::Json),
    flag<View, "shared">, text<View, "position">,        opt_text<View, "teamId">};
constexpr ColumnSpec kViewsRequired[] = {text<View, "workspaceId">, text<View, "ownerId">};
// The flags are set by hand for each reference and do not follow from nullability: ownerId is a
// non-null column and has false, where an issue's creatorId has true.
constexpr EntityRef kViewsRefs[] = {
    {"workspaceId", "workspaces", true, true}, {"ownerId", "users", false}, {"teamId", "teams", false, true}};

// 11 templates
constexpr ColumnSpec kTemplatesMutable[] = {text<Template, "name">, json<Template, "payload">,
                                            text<Template, "position">, opt_text<Template, "teamId">};
constexpr EntityRef kTemplatesRefs[] = {{"workspaceId", "workspaces", true, true}, {"teamId", "teams", false, true}};

// 12 recurrences
constexpr ColumnSpec kRecurrencesMutable[] = {words<Recurrence, "cadence">(kCadences), integer<Recurrence, "interval">,
                                              time<Recurrence, "nextRunAt">, opt_time<Recurrence, "lastRunAt">,
                                              flag<Recurrence, "enabled">};
// Workspace, team and template are fixed parts of a recurrence; what can change is its timing and
// whether it is enabled.
constexpr ColumnSpec kRecurrencesRequired[] = {text<Recurrence, "workspaceId">, text<Recurrence, "teamId">,
                                               text<Recurrence, "templateId">};
constexpr EntityRef kRecurrencesRefs[] = {
    {"workspaceId", "workspaces", true, true}, {"teamId", "teams", true, true}, {"templateId", "templates", true, true}};

// 13 issues
constexpr ColumnSpec kIssuesMutable[] = {
    text<Issue, "title">,           text<Issue, "stateId">,        words<Issue, "priority">(kPriorities),
    opt_integer<Issue, "estimate">, opt_text<Issue, "assigneeId">, opt_text<Issue, "parentId">,
    opt_text<Issue, "projectId">,   opt_text<Issue, "cycleId">,    opt_text<Issue, "milestoneId">,
    opt_time<Issue, "startDate">,   opt_time<Issue, "dueDate">,    text<Issue, "position">,
    opt_time<Issue, "completedAt">, opt_time<Issue, "archivedAt">, integer<Issue, "number">,
};
// stateId is a non-null column too but stands in the mutable list alone, whereas number stands in
// both.
constexpr ColumnSpec kIssuesRequired[] = {text<Issue, "workspaceId">, text<Issue, "teamId">, integer<Issue, "number">,
                                          text<Issue, "creatorId">};
// A task keeps the time it was filed on its own device.
constexpr ColumnSpec kIssuesInsertOnly[] = {text<Issue, "via">, time<Issue, "createdAt">};
// All nine id columns of an issue are covered. parentId points back into issues, so a row can name
// another row of its own table.
constexpr EntityRef kIssuesRefs[] = {
    {"workspaceId", "workspaces", true, true},  {"teamId", "teams", true, true}, {"creatorId", "users", true},
    {"stateId", "workflow_states", true}, {"assigneeId", "users", false}, {"parentId", "issues", false},
    {"projectId", "projects", false},     {"cycleId", "cycles", false},   {"milestoneId", "milestones", false}};

// 14 comments: a comment keeps the time it was written on its own device.
constexpr ColumnSpec kCommentsMutable[] = {text<Comment, "body">, opt_time<Comment, "deletedAt">};
constexpr ColumnSpec kCommentsRequired[] = {text<Comment, "issueId">, text<Comment, "authorId">};
// parentId is listed here, so a reply's parent is not among the mutable columns, unlike the parent
// of an issue.
constexpr ColumnSpec kCommentsInsertOnly[] = {time<Comment, "createdAt">, opt_text<Comment, "parentId">,
                                              text<Comment, "via">};
constexpr EntityRef kCommentsRefs[] = {
    {"issueId", "issues", true, true}, {"authorId", "users", true}, {"parentId", "comments", false}};

// 15 time_entries
constexpr ColumnSpec kTimeEntriesMutable[] = {opt_time<TimeEntry, "endedAt">, text<TimeEntry, "note">};
// startedAt belongs to this list and endedAt to the mutable one: an entry can begin without an end
// and receive it later.
constexpr ColumnSpec kTimeEntriesRequired[] = {text<TimeEntry, "issueId">, text<TimeEntry, "userId">,
                                               time<TimeEntry, "startedAt">};
constexpr EntityRef kTimeEntriesRefs[] = {{"issueId", "issues", true, true}, {"userId", "users", true}};

// 16 attachments: nothing changes once written; one of the two owners is null.
constexpr ColumnSpec kAttachmentsRequired[] = {text<Attachment, "workspaceId">, opt_text<Attachment, "projectId">,
                                               opt_text<Attachment, "issueId">, text<Attachment, "name">,
                                               text<Attachment, "mime">,        integer<Attachment, "size">,
                                               beside("data", "data", K::Text)};
// Both possible owners are listed, and both columns are nullable.
constexpr EntityRef kAttachmentsRefs[] = {
    {"workspaceId", "workspaces", true, true}, {"projectId", "projects", false, true}, {"issueId", "issues", false, true}};

}  // namespace

// The order matters to whoever walks the table: each reference points to a table listed earlier or
// to its own. Recurrences, twelfth, refer to templates, eleventh, and issues come after states,
// projects, cycles and milestones. A new table belongs after the ones it refers to. Within a row
// the lists run mutable, required, insert-only, time columns, references, and {} is an empty list.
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

// Compares the whole name with case, one entry after another, which is cheap for sixteen. The
// pointer leads into the static table, so it stays valid and must not be freed; an unknown name
// gives nullptr, which the caller has to test.
const EntitySpec* find_entity_spec(std::string_view table) {
  for (const EntitySpec& spec : ENTITY_SPECS)
    if (spec.table == table) return &spec;
  return nullptr;
}

}  // namespace wenlo
