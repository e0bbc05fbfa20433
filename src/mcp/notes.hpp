// The user's sticky notes as an assistant reads them: finding one by id or
// title, and its words with the list of its pictures.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/model/sticky.hpp"
#include "mcp/session.hpp"

namespace wenlo::mcp {

struct FoundNote {
  Sticky note;
  std::vector<NoteImage> pictures;  // without their bytes, in the note's order
};

// Among the acting user's notes in every workspace, dismissed ones too.
Said<FoundNote> find_note(const McpSession& session, std::string_view text);
std::string note_text(const Sticky& note, const std::vector<NoteImage>& pictures);

}  // namespace wenlo::mcp
