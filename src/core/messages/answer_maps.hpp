// The two map forms of the answers. Their members carry no order the
// front-end relies on; std::map just makes the text repeatable.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace wenlo {

// A user id to that user's display name.
using NameMap = std::map<std::string, std::string>;
// A task id to the ids of its tags; a task without tags has no entry.
using TagMap = std::map<std::string, std::vector<std::string>>;

}  // namespace wenlo
