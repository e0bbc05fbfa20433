// The text of one event after its time and level:
//   <target>: <file>:<line>: <message> name=value name="a value"
// Control characters are escaped wherever they appear, so an event is always
// exactly one line, whatever its fields hold.
#pragma once

#include <string>
#include <string_view>

#include "core/log/log.hpp"

namespace wenlo::log {

struct Origin {
  std::string_view file;  // only its last path part is written
  unsigned line = 0;
};

std::string event_text(std::string_view target, Origin origin, std::string_view message, Fields fields);

// A field's value as written: bare when it is a plain word, else in double
// quotes with `"` and `\` escaped; control characters (C0, DEL and C1) and
// the direction marks and line separators of Unicode as \n, \r, \t or
// \u{..} in both forms. A value over 256 bytes is cut there and followed by
// "… (<n> bytes)".
void append_value(std::string& out, std::string_view value);

}  // namespace wenlo::log
