/*
 * Gathers the start-up bundle by a chain of reads in which each step needs the one before: the
 * acting user leads to the workspace, the workspace to its teams, and the chosen team to its
 * columns and issues. Labels, people, wording and display settings are added after that. A failed
 * TRY ends the load, so callers get a whole bundle or an error.
 */
#include "core/records/columns.hpp"
#include "core/records/issue_reads.hpp"
#include "core/records/labels_links.hpp"
#include "core/records/teams.hpp"
#include "core/records/users.hpp"
#include "ops/bootstrap.hpp"

#include <algorithm>

#include "core/base/try.hpp"
#include "core/model/issue.hpp"
#include "core/store/settings.hpp"
#include "ops/vocabulary.hpp"
#include "ops/workspace_choice.hpp"

namespace wenlo {

namespace {

// A failed read counts as no real work, so one unreadable team doesn't stop the search for a team
// to open.
bool holds_real_work(const Store& store, const Team& team) {
  auto real = team_has_open_issue_besides(store, team.id, kSampleTitles);
  return real && *real;
}

// The workspace's people, with the acting user at the end when they have not
// filed, owned or commented on anything yet.
Result<std::vector<User>> people_with(const Store& store, std::string_view workspace_id, const std::string& user_id) {
  auto people = TRY(load_workspace_people(store, workspace_id));
  bool listed = std::any_of(people.begin(), people.end(), [&](const User& u) { return u.id == user_id; });
  if (!listed) {
    // A user who can't be loaded is left out, and the list is still returned.
    if (auto user = load_user(store, user_id)) people.push_back(std::move(*user));
  }
  return people;
}

// A switch that is off unless its setting is exactly "on", or on unless
// exactly "off".
enum class Default : bool { Off, On };

// Missing or unexpected text falls to the default: with nothing stored, or with "yes", Off gives
// false since it isn't "on", and On gives true since it isn't "off".
Result<bool> read_switch(const Store& store, std::string_view key, Default by_default) {
  auto value = TRY(read_setting(store, key));
  if (by_default == Default::Off) return value == "on";
  return value != "off";
}

Status read_display_settings(const Store& store, Bootstrap& b) {
  b.theme = theme_or_default(TRY(read_setting(store, setting::kTheme)));
  b.density = density_or_default(TRY(read_setting(store, setting::kDensity)));
  b.auto_priority = TRY(read_switch(store, setting::kAutoPriority, Default::Off));
  b.auto_tag = TRY(read_switch(store, setting::kAutoTag, Default::Off));
  b.mark_ai_comments = TRY(read_switch(store, setting::kMarkAiComments, Default::On));
  b.mark_ai_owner = TRY(read_switch(store, setting::kMarkAiOwner, Default::On));
  return {};
}

}  // namespace

// The search stops at the first team with real work, so the order of `teams` matters and later
// teams aren't queried. If none has any, the first team is taken.
std::optional<Team> pick_active_team(const Store& store, const std::vector<Team>& teams) {
  if (teams.empty()) return std::nullopt;
  auto real = std::find_if(teams.begin(), teams.end(), [&](const Team& t) { return holds_real_work(store, t); });
  return real != teams.end() ? *real : teams.front();
}

// Replaces a missing value only; stored text is passed on unchecked, even when empty.
std::string theme_or_default(std::optional<std::string> theme) { return theme ? std::move(*theme) : "system"; }

std::string density_or_default(std::optional<std::string> density) {
  return density ? std::move(*density) : "comfortable";
}

Result<Bootstrap> load_bootstrap(OpsContext& ctx, std::string_view platform, std::string_view workspace_name,
                                 std::optional<std::string_view> workspace_id) {
  const Store& store = ctx.store;
  Bootstrap b;
  // Read before anything below creates the first workspace.
  b.first_run = !TRY(read_setting(store, setting::kBootstrapped));
  b.current_user_id = TRY(acting_user_id(ctx));
  // Must come before the reads below, which use the id of the workspace it finds or makes.
  b.workspace = TRY(ensure_workspace(store, ctx.clock, b.current_user_id, workspace_name, workspace_id));

  b.teams = TRY(load_teams(store, b.workspace.id));
  // Without teams, the active team, states and issues keep their initial values and the load goes
  // on.
  if (auto active = pick_active_team(store, b.teams)) {
    b.active_team = active->id;
    b.states = TRY(load_columns(store, active->id));
    b.issues = TRY(load_team_issues(store, active->id));
  }
  // Read once and used for both the wording flag and the terms, so the two can't disagree.
  bool standard = TRY(uses_standard_wording(store));
  b.vocabulary = standard ? Wording::Standard : Wording::Plain;

  b.labels = TRY(load_labels(store, b.workspace.id));
  b.people = TRY(people_with(store, b.workspace.id, b.current_user_id));
  b.issue_labels = TRY(load_workspace_issue_labels(store, b.workspace.id));
  b.terms = vocabulary_terms(standard);
  TRY(read_display_settings(store, b));
  b.platform = platform;
  return b;
}

}  // namespace wenlo
