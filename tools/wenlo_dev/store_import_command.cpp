// Applying an import preview, given in its JSON form, to one team, acting as
// the local user. Every status goes to the team's first unstarted column:
// the shell has no status map to offer.
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/base/try.hpp"
#include "core/json/text.hpp"
#include "core/messages/results_tools.hpp"
#include "core/model/workspace.hpp"
#include "core/records/import.hpp"
#include "core/records/teams.hpp"
#include "core/store/store.hpp"
#include "wenlo_dev/store_tasks.hpp"

namespace wenlo_dev {

Outcome store_import(const Args& args) {
  if (args.size() != 3) return usage_error("store import <db> <team-id> <preview-json-file>");
  std::ifstream file(args[2], std::ios::binary);
  if (!file) return fail_with(args[2] + ": cannot be read");
  std::stringstream text;
  text << file.rdbuf();
  auto preview = TRY(wenlo::json::decode<wenlo::ImportPreview>(text.str()));
  auto store = TRY(wenlo::open_store_file(args[0]));
  auto team = TRY(load_team(store, args[1]));
  auto user = TRY(acting_user(store));
  auto filed = TRY(apply_import(store, team.workspace_id, team.id, user, preview, {}));
  return Lines{wenlo::json::to_text(filed)};
}

}  // namespace wenlo_dev
