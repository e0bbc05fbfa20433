// The plain text of a piece of HTML, as notes and their canvas objects hold it.
#pragma once

#include <string>
#include <string_view>

namespace wenlo {

// Tags are dropped (block tags leave a space, inline ones nothing), runs of
// white space become one space, a few entities are decoded and the ends are
// trimmed. Never fails; an unclosed tag ends the text.
std::string html_to_text(std::string_view html);

}  // namespace wenlo
