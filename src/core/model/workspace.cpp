#include "core/model/workspace.hpp"

#include "core/json/record.hpp"
#include "core/model/workspace_fields.hpp"
#include "core/util/unicode.hpp"

using namespace wenlo;
using wenlo::json::field;

WENLO_JSON_DEFINE_RECORD(Workspace)

WENLO_JSON_DEFINE_RECORD(User)

WENLO_JSON_DEFINE_RECORD(Team)

WENLO_JSON_DEFINE_RECORD(TeamMember)

WENLO_JSON_DEFINE_RECORD(WorkflowState)

namespace wenlo {

Result<std::string> normalize_team_key(std::string_view typed) {
  // Length is measured in UTF-8 bytes of the upper-cased text, before the
  // characters are looked at, so a few non-ASCII letters can fail either test.
  std::string key = to_upper(trim_white_space(typed));
  if (key.size() < 2 || key.size() > 6) return fail(invalid_error("A team key needs to be 2 to 6 characters."));
  for (char c : key) {
    const bool letter = c >= 'A' && c <= 'Z';
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit) return fail(invalid_error("A team key can only use letters and numbers."));
  }
  if (key.front() >= '0' && key.front() <= '9') return fail(invalid_error("A team key has to start with a letter."));
  return key;
}

}  // namespace wenlo
