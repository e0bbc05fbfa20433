// Filing a task: its number, column, place, history, followers and journal
// entry in one transaction; then a suggested tag and the team's rules.
#include "core/records/issue_create.hpp"

#include <algorithm>
#include <limits>

#include "core/base/clock.hpp"
#include "core/base/try.hpp"
#include "core/json/value_tree.hpp"
#include "core/model/issue_fields.hpp"
#include "core/model/routines.hpp"
#include "core/position/order_key.hpp"
#include "core/records/activities.hpp"
#include "core/model/issue_changes.hpp"
#include "core/records/issue_edit.hpp"
#include "core/records/issue_queries.hpp"
#include "core/records/issue_reads.hpp"
#include "core/records/labels_links.hpp"
#include "core/store/query.hpp"
#include "core/store/record_rows.hpp"
#include "core/records/rules.hpp"
#include "core/store/settings.hpp"
#include "core/store/store_log.hpp"
#include "core/records/workspace_checks.hpp"
#include "core/replica/journal.hpp"
#include "core/text/text_document.hpp"
#include "core/util/base64.hpp"
#include "core/util/random.hpp"
#include "core/util/unicode.hpp"

namespace wenlo {

namespace {

struct TagClass {
  SuggestedTag tag;
  std::string_view name;
  std::string_view color;
};

constexpr TagClass kTagClasses[] = {
    {SuggestedTag::Bug, "Bug", "#ef4444"},
    {SuggestedTag::Optimization, "Optimization", "#f2c94c"},
    {SuggestedTag::Implementation, "Implementation", "#1f6feb"},
    {SuggestedTag::Improvement, "Improvement", "#22c55e"},
};

// Null for a class the table has no row for, rather than a read past its end.
const TagClass* find_tag_class(SuggestedTag tag) {
  auto it = std::find_if(std::begin(kTagClasses), std::end(kTagClasses),
                         [&](const TagClass& c) { return c.tag == tag; });
  return it == std::end(kTagClasses) ? nullptr : it;
}

// Exactly "on"; a missing setting or any other value is off.
Result<bool> setting_is_on(const Store& store, std::string_view key) {
  auto value = TRY(read_setting(store, key));
  return value == std::optional<std::string>("on");
}

// The greater of the team's counter and its highest number plus one; the
// counter moves past it, so a number is never handed out twice.
Result<std::int64_t> take_issue_number(sqlite::Connection& conn, std::string_view team_id, const Timestamp& now) {
  auto number = TRY(free_issue_number(conn, team_id));
  TRY(store_next_issue_number(conn, team_id, number + 1, now));
  return number;
}

Result<std::string> choose_column(sqlite::Connection& conn, const NewIssue& input) {
  if (input.state_id) {
    TRY(require_team_state(conn, *input.state_id, input.team_id));
    return *input.state_id;
  }
  auto first = TRY(query_first_unstarted_state(conn, input.team_id));
  if (!first) return fail(invalid_error("This team has no columns to put a task in."));
  return std::move(*first);
}

// The creator follows, and the owner, who hears of it unless they filed it.
Status tell_followers(sqlite::Connection& conn, const Store& store, const Issue& i) {
  TRY(subscribe_to_issue(conn, store, i.id, i.creator_id));
  if (!i.assignee_id) return {};
  TRY(subscribe_to_issue(conn, store, i.id, *i.assignee_id));
  return record_notifications(conn, store, i.workspace_id, i.id, i.creator_id, {*i.assignee_id}, update::Assigned{});
}

Result<Issue> file_issue(const Store& store, const NewIssue& input, std::string title, Priority priority,
                         const NewIssueStep& also) {
  return in_transaction(store, [&](sqlite::Connection& conn) -> Result<Issue> {
    if (input.parent_id) TRY(require_in_workspace(conn, WorkspaceRow::Issue, *input.parent_id, input.workspace_id));
    Timestamp now = store.now();
    auto number = TRY(take_issue_number(conn, input.team_id, now));
    auto state_id = TRY(choose_column(conn, input));
    auto last = TRY(query_last_position_in_state(conn, state_id));
    auto position = TRY(order_key_between(last, std::nullopt));
    Issue i = new_issue_row(store, input, std::move(title), priority, {number, std::move(state_id), std::move(position)},
                            now);
    TRY(write_new_issue(conn, store, i));
    if (also) TRY(also(conn, i));
    return i;
  });
}

}  // namespace

Result<ClassifierSettings> read_classifier_settings(const Store& store) {
  return ClassifierSettings{TRY(setting_is_on(store, setting::kAutoPriority)),
                            TRY(setting_is_on(store, setting::kAutoTag))};
}

Suggestion suggest_for(const NewIssue& input, std::string_view title, ClassifierSettings settings) {
  Suggestion out{input.priority, std::nullopt};
  if (!settings.auto_priority && !settings.auto_tag) return out;
  Prediction p = suggest_priority_and_tag(title, input.description);
  // A caller's own priority always wins; the classifier only fills an unset one.
  if (out.priority == Priority::None && settings.auto_priority) out.priority = p.priority;
  if (settings.auto_tag) out.tag = p.tag;
  return out;
}

// The largest 64-bit number is never handed out, so the counter past it
// always fits; when rows from sync or another program reach it there is no
// number left.
Result<std::int64_t> checked_issue_number(std::int64_t number) {
  if (number == std::numeric_limits<std::int64_t>::max())
    return fail(invalid_error("This team has used up its task numbers."));
  return number;
}

Result<std::int64_t> free_issue_number(sqlite::Connection& conn, std::string_view team_id) {
  constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
  auto highest = TRY(query_first(conn, "SELECT MAX(number) FROM issues WHERE team_id = ?1",
                                 [](const sqlite::Row& r) { return r.optional_integer(0); }, team_id));
  std::int64_t counter = TRY(query_next_issue_number(conn, team_id));
  std::optional<std::int64_t> max = highest.value_or(std::nullopt);
  return checked_issue_number(max == kLargest ? kLargest : std::max(counter, max ? *max + 1 : 1));
}

Status store_next_issue_number(sqlite::Connection& conn, std::string_view team_id, std::int64_t next,
                               const Timestamp& now) {
  return run_sql(conn, "UPDATE teams SET next_issue_number = ?2, updated_at = ?3 WHERE id = ?1", team_id, next, now);
}

Issue new_issue_row(const Store& store, const NewIssue& input, std::string title, Priority priority, IssuePlace place,
                    const Timestamp& now) {
  Issue i;
  i.id = new_uuid_v4();
  i.workspace_id = input.workspace_id;
  i.team_id = input.team_id;
  i.number = place.number;
  i.title = std::move(title);
  i.description = input.description;
  i.state_id = std::move(place.state_id);
  i.priority = priority;
  i.estimate = input.estimate;
  i.assignee_id = input.assignee_id;
  i.creator_id = input.creator_id;
  i.parent_id = input.parent_id;
  i.project_id = input.project_id;
  i.due_date = input.due_date;
  i.position = std::move(place.position);
  i.created_at = now;
  i.updated_at = now;
  i.via = store.via();
  return i;
}

Status write_new_issue(sqlite::Connection& conn, const Store& store, const Issue& i) {
  // The description's document is stored beside the row and journalled with its fields.
  std::optional<TextBytes> state;
  if (!i.description.empty()) state = encode_document(document_with_text(i.description));
  TRY(insert_row_with(conn, i, {"description_state"}, state));
  TRY(record_activity(conn, i.via, i.created_at, i.id, i.creator_id, activity::Created{}));
  TRY(tell_followers(conn, store, i));
  auto fields = diff_fields(json::Value::object(), json::to_value(i), {});
  if (state) fields.push_back(FieldOp{"descriptionUpdate", base64_encode(*state), {}});
  return journal_local_op(conn, i.workspace_id, "issues", i.id, OpKind::Insert, std::move(fields));
}

void tag_new_issue(const Store& store, const Issue& issue, std::optional<SuggestedTag> tag) {
  if (!tag) return;
  if (auto s = apply_suggested_tag(store, issue, *tag); !s)
    log_store_failure("could not tag a new task", s.error(), issue.id);
}

// One transaction from the look at the task's tags to the tag added, so no
// tag another writer puts on the task meanwhile is lost or doubled.
Status apply_suggested_tag(const Store& store, const Issue& issue, SuggestedTag tag) {
  const TagClass* cls = find_tag_class(tag);
  if (!cls) return fail(invalid_error("There is no tag for that kind of task."));
  return in_transaction(store, [&](sqlite::Connection& conn) -> Status {
    auto carried = TRY(query_issue_label_ids(conn, issue.id));
    if (!carried.empty()) return {};
    auto labels = TRY(query_workspace_labels(conn, issue.workspace_id));
    std::optional<Label> found = label_for_tag_class(labels, cls->name);
    if (!found) {
      found = Label{new_uuid_v4(), issue.workspace_id, std::string(cls->name), std::string(cls->color), std::nullopt};
      TRY(insert_label(conn, *found));
    }
    return add_issue_label(conn, issue.id, found->id);
  });
}

Result<Issue> create_issue_with(const Store& store, const NewIssue& input, const NewIssueStep& also) {
  std::string title(trim_white_space(input.title));
  if (title.empty()) return fail(invalid_error("A task needs a title."));
  auto suggestion = suggest_for(input, title, TRY(read_classifier_settings(store)));
  auto issue = TRY(file_issue(store, input, std::move(title), suggestion.priority, also));
  tag_new_issue(store, issue, suggestion.tag);
  run_rules_after_commit(store, issue.id, trigger::Created{}, issue.creator_id);
  return load_issue(store, issue.id);
}

Result<Issue> create_issue(const Store& store, const NewIssue& input) {
  return create_issue_with(store, input, nullptr);
}

}  // namespace wenlo
