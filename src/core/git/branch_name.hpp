// Slugs and the proposed branch name of a task.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/model/issue.hpp"

namespace wenlo {

// Letters and digits lower-cased, every other run of characters one "-",
// none at either end: "Fix the  Login-Page!" gives "fix-the-login-page".
std::string slugify(std::string_view text);

// "<person>/<key>-<number>-<title words>" within 60 characters, the person
// part only when `person` gives a slug. Whole title words are kept; the first
// is cut only when it alone is longer than the room.
std::string issue_branch_name(const Issue& issue, std::string_view team_key,
                              const std::optional<std::string>& person);

}  // namespace wenlo
