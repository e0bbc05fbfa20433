// Applying an import preview, given in its JSON form, to one team, acting as
// the local user. Every status goes to the team's first unstarted column:
// the shell has no status map to offer.
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/json/text.hpp"
#include "core/messages/results_tools.hpp"
#include "core/model/workspace.hpp"
#include "core/store/store.hpp"
#include "wenlo_dev/store_tasks.hpp"

namespace wenlo_dev {

int store_import(const Args& args) {
  if (args.size() != 3) return usage_error("store import <db> <team-id> <preview-json-file>");
  std::ifstream file(args[2], std::ios::binary);
  if (!file) return fail_with(args[2] + ": cannot be read");
  std::stringstream text;
  text << file.rdbuf();
  auto preview = wenlo::json::decode<wenlo::ImportPreview>(text.str());
  if (!preview) return fail_with(preview.error().display());
  auto store = wenlo::open_store_file(args[0]);
  if (!store) return fail_with(store.error().display());
  auto team = store->load_team(args[1]);
  if (!team) return fail_with(team.error().display());
  auto user = acting_user(*store);
  if (!user) return fail_with(user.error().display());
  auto filed = store->apply_import(team->workspace_id, team->id, *user, *preview, {});
  if (!filed) return fail_with(filed.error().display());
  print_line(wenlo::json::to_text(*filed));
  return 0;
}

}  // namespace wenlo_dev
