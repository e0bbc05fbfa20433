// Note files attached to tasks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/model/desk.hpp"

namespace wenlo {

class Store;

// Attaching a file again only takes its new title; answers the stored row.
Result<NoteAttachment> attach_note(const Store& store, std::string_view issue_id, std::string_view path,
                                   std::string_view title);
// Oldest first.
Result<std::vector<NoteAttachment>> load_note_attachments(const Store& store, std::string_view issue_id);
// An id that names nothing is no error; the file itself is never touched.
Status detach_note(const Store& store, std::string_view id);

}  // namespace wenlo
