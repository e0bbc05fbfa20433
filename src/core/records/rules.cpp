// Automation rules: the rule rows and the runner that carries out their
// actions after a task was filed, moved or given a new owner.
#include "core/records/issue_reads.hpp"
#include "core/records/labels_links.hpp"
#include "core/records/rules.hpp"

#include <algorithm>
#include <optional>

#include "core/base/clock.hpp"
#include "core/base/try.hpp"
#include "core/model/automation_fields.hpp"
#include "core/position/order_key.hpp"
#include "core/records/issue_edit.hpp"
#include "core/records/issue_queries.hpp"
#include "core/store/query.hpp"
#include "core/store/record_rows.hpp"
#include "core/store/row_mappers.hpp"
#include "core/store/store_log.hpp"
#include "core/util/random.hpp"
#include "core/util/unicode.hpp"

namespace wenlo {

namespace {

// Inherits every lambda passed in and merges their call operators into one overload set, so
// std::visit picks the branch by the type the variant holds. A visit without a catch-all lambda
// stops compiling when a new alternative is added, which shows where it has to be handled.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

bool has_label(const RuleContext& c, const std::string& label_id) {
  return std::find(c.label_ids.begin(), c.label_ids.end(), label_id) != c.label_ids.end();
}

Result<RuleContext> load_context(const Store& store, std::string_view issue_id) {
  // The state id is read from the issue for the column's kind before the issue is moved into the
  // context, so the return has to stay last.
  auto issue = TRY(load_issue(store, issue_id));
  auto labels = TRY(load_issue_label_ids(store, issue_id));
  auto kind =
      TRY(with_connection(store, [&](sqlite::Connection& conn) { return query_state_kind(conn, issue.state_id); }));
  return RuleContext{std::move(issue), std::move(labels), kind, store.now()};
}

// Carries out one action through the ordinary task operations, without their
// rules: the run follows the event the action raises itself.
Result<std::optional<Trigger>> carry_out(const Store& store, std::string_view issue_id, std::string_view actor_id,
                                         const Action& action) {
  // Hands back the event the commit reports, if there is one; run_rules queues it for its next
  // round.
  auto patched = [&](IssuePatch patch) -> Result<std::optional<Trigger>> {
    auto change = TRY(commit_issue_patch(store, issue_id, actor_id, patch));
    return std::move(change.event);
  };
  // Reads the labels again instead of taking them from the context, since an earlier action of the
  // same event may have changed them and the whole list is written back. With label A stored and
  // two actions adding B and C, the second reads A, B and writes A, B, C; the context's list would
  // lose B. No event is answered, so a label change starts no further rules.
  auto labelled = [&](auto edit) -> Result<std::optional<Trigger>> {
    auto labels = TRY(load_issue_label_ids(store, issue_id));
    edit(labels);
    TRY(set_issue_labels(store, issue_id, labels));
    return std::optional<Trigger>();
  };
  return std::visit(Overloaded{
                        [&](const action::MoveTo& a) -> Result<std::optional<Trigger>> {
                          auto change =
                              TRY(commit_issue_move(store, issue_id, actor_id, a.state_id, std::nullopt, std::nullopt));
                          return std::move(change.event);
                        },
                        [&](const action::Assign& a) {
                          IssuePatch p;
                          p.assignee_id = json::Patch<std::string>::set(a.user_id);
                          return patched(std::move(p));
                        },
                        [&](const action::Unassign&) {
                          IssuePatch p;
                          p.assignee_id = json::Patch<std::string>::cleared();
                          return patched(std::move(p));
                        },
                        [&](const action::SetPriority& a) {
                          IssuePatch p;
                          p.priority = a.priority;
                          return patched(std::move(p));
                        },
                        [&](const action::AddLabel& a) {
                          return labelled([&](std::vector<std::string>& ids) { ids.push_back(a.label_id); });
                        },
                        [&](const action::RemoveLabel& a) {
                          return labelled([&](std::vector<std::string>& ids) { std::erase(ids, a.label_id); });
                        },
                    },
                    action);
}

// Both pointers lead into the rule list that run_rules holds, which must stay unchanged while
// candidates are in use. The rule is kept beside the action so that its id can be marked as fired.
struct Candidate {
  const Automation* rule;
  const Action* action;
};

// The actions of the rules that apply to the event, all chosen against one
// view of the task before any of them is carried out.
std::vector<Candidate> candidates(const std::vector<Automation>& rules, const std::vector<std::string>& fired,
                                  const Trigger& event, const RuleContext& context) {
  std::vector<Candidate> out;
  for (const Automation& rule : rules) {
    if (std::find(fired.begin(), fired.end(), rule.id) != fired.end()) continue;
    if (!rule_applies(rule, event, context)) continue;
    // A rule whose actions would all change nothing yields no candidate. It is then not marked as
    // fired and can still act on a later event of the same run.
    for (const Action& action : rule.then)
      if (action_changes_task(action, context)) out.push_back({&rule, &action});
  }
  return out;
}

}  // namespace

// ---- matching ----

bool rule_trigger_matches(const Trigger& trigger, const Trigger& event, const RuleContext& context) {
  // Visits the rule's trigger and tests the event inside each branch. The two typed lambdas win
  // over the generic one for their own kinds.
  return std::visit(
      Overloaded{
          [&](const trigger::MovedTo& t) {
            auto* moved = std::get_if<trigger::MovedTo>(&event);
            return moved && moved->state_id == t.state_id;
          },
          [&](const trigger::Reached& t) {
            // Tested against a move event, with the column kind taken from the context, because
            // the event itself is only asked for its type here.
            return std::holds_alternative<trigger::MovedTo>(event) && context.state_kind == t.state_kind;
          },
          // The other triggers carry nothing: the event of the same kind matches.
          [&](const auto& t) { return std::holds_alternative<std::decay_t<decltype(t)>>(event); },
      },
      trigger);
}

bool rule_condition_holds(const Condition& condition, const RuleContext& context) {
  const Issue& issue = context.issue;
  // PriorityAtLeast relies on the order of the priority values. Overdue needs a due date strictly
  // before the context's time: a task without one, or due exactly then, does not count.
  return std::visit(
      Overloaded{
          [&](const condition::HasLabel& c) { return has_label(context, c.label_id); },
          [&](const condition::LacksLabel& c) { return !has_label(context, c.label_id); },
          [&](const condition::PriorityIs& c) { return issue.priority == c.priority; },
          [&](const condition::PriorityAtLeast& c) { return issue.priority >= c.priority; },
          [&](const condition::Unowned&) { return !issue.assignee_id.has_value(); },
          [&](const condition::OwnedBy& c) { return issue.assignee_id == c.user_id; },
          [&](const condition::InStateKind& c) { return context.state_kind == c.state_kind; },
          [&](const condition::Overdue&) { return issue.due_date && *issue.due_date < context.now; },
      },
      condition);
}

bool rule_applies(const Automation& rule, const Trigger& event, const RuleContext& context) {
  if (!rule.enabled || !rule_trigger_matches(rule.when, event, context)) return false;
  // An empty condition list holds, so such a rule applies on its trigger alone.
  return std::all_of(rule.conditions.begin(), rule.conditions.end(),
                     [&](const Condition& c) { return rule_condition_holds(c, context); });
}

bool action_changes_task(const Action& action, const RuleContext& context) {
  const Issue& issue = context.issue;
  return std::visit(Overloaded{
                        [&](const action::MoveTo& a) { return issue.state_id != a.state_id; },
                        [&](const action::Assign& a) { return issue.assignee_id != a.user_id; },
                        [&](const action::Unassign&) { return issue.assignee_id.has_value(); },
                        [&](const action::SetPriority& a) { return issue.priority != a.priority; },
                        [&](const action::AddLabel& a) { return !has_label(context, a.label_id); },
                        [&](const action::RemoveLabel& a) { return has_label(context, a.label_id); },
                    },
                    action);
}

void run_rules_after_commit(const Store& store, std::string_view issue_id, const Trigger& event,
                            std::string_view actor_id) {
  // The list of applied actions is dropped here. Actions carried out before a failure are not
  // undone.
  if (auto r = run_rules(store, issue_id, event, actor_id); !r)
    log_store_failure("a rule could not run", r.error(), issue_id);
}

// ---- rule rows ----

Result<Automation> create_automation(const Store& store, const NewAutomation& args) {
  std::string name(trim_white_space(args.name));
  if (name.empty()) return fail(invalid_error("A rule needs a name."));
  if (args.then.empty()) return fail(invalid_error("A rule needs something to do."));
  return with_connection(store, [&](sqlite::Connection& conn) -> Result<Automation> {
    // The last key is read and the new row inserted under one lock, so two rules created at once
    // cannot both build on the same last key. A team's first rule finds no row and gets a key with
    // no bound on either side.
    auto last =
        TRY(query_first(conn, "SELECT position FROM automations WHERE team_id = ?1 ORDER BY position DESC LIMIT 1",
                        text_column, args.team_id));
    auto position = TRY(order_key_between(last, std::nullopt));
    Automation rule{new_uuid_v4(), name, args.team_id, true, args.when, args.conditions, args.then};
    Timestamp now = store.now();
    // Position and timestamps are no fields of Automation, so they are passed as extra columns.
    TRY(insert_row_with(conn, rule, {"position", "created_at", "updated_at"}, position, now, now));
    return rule;
  });
}

Status set_automation_enabled(const Store& store, std::string_view id, bool enabled) {
  return with_connection(store, [&](sqlite::Connection& conn) -> Status {
    auto changed = TRY(
        execute(conn, "UPDATE automations SET enabled = ?2, updated_at = ?3 WHERE id = ?1", id, enabled, store.now()));
    // SQLite counts matched rows even when the value stays the same, so zero means the id is not
    // stored.
    if (changed == 0) return fail(not_found_error("rule", id));
    return {};
  });
}

Status delete_automation(const Store& store, std::string_view id) {
  return with_connection(
      store, [&](sqlite::Connection& conn) { return run_sql(conn, "DELETE FROM automations WHERE id = ?1", id); });
}

Result<std::vector<Automation>> load_automations(const Store& store, std::string_view team_id) {
  // This order is also the order in which a run considers the rules; the id settles equal
  // positions.
  return load_all(store,
                  "SELECT id, name, team_id, enabled, \"trigger\", conditions, actions FROM automations "
                  "WHERE team_id = ?1 ORDER BY position, id",
                  row_to_automation, team_id);
}

// ---- the runner ----

// The guard against a run starting itself again belongs to the run: its
// actions go through the task changes without rules, and the run follows the
// events they raise, so another thread's change still runs its own rules.
Result<std::vector<Action>> run_rules(const Store& store, std::string_view issue_id, const Trigger& event,
                                      std::string_view actor_id) {
  auto issue = TRY(load_issue(store, issue_id));
  // Loaded once, so rules edited during the run take effect only in later runs.
  auto rules = TRY(load_automations(store, issue.team_id));
  std::vector<Action> applied;
  if (rules.empty()) return applied;

  // Kept across all rounds, so a rule acts on at most one event per run. If rule X answers a move
  // to A by moving to B, and Y answers B by moving to A, round one fires X, round two Y, and round
  // three finds X already fired and ends quietly.
  std::vector<std::string> fired;
  std::vector<Trigger> pending{event};
  for (int depth = 1;; ++depth) {
    std::vector<Trigger> raised;
    for (const Trigger& current : pending) {
      // Read again for each event, so the rules see what earlier actions left behind.
      auto context = TRY(load_context(store, issue_id));
      for (const Candidate& c : candidates(rules, fired, current, context)) {
        // Marked before the action is carried out, and once for a rule with several actions. Its
        // remaining actions still run, as the candidates were already chosen.
        if (std::find(fired.begin(), fired.end(), c.rule->id) == fired.end()) fired.push_back(c.rule->id);
        auto next = TRY(carry_out(store, issue_id, actor_id, *c.action));
        if (next) raised.push_back(std::move(*next));
        applied.push_back(*c.action);
      }
    }
    // Tested before the limit, so a run that settles in its third round ends without a warning.
    // Only events raised by that round are dropped.
    if (raised.empty()) break;
    if (depth == kRuleDepthLimit) {
      log_store_warning(kRuleDepthWarning, issue_id);
      break;
    }
    pending = std::move(raised);
  }
  return applied;
}

}  // namespace wenlo
