// Files attached to tasks and projects.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/model/issue.hpp"

namespace wenlo {

class Store;

// The owner is a "task" or a "project"; the data is standard Base64, stored as given.
Result<Attachment> add_attachment(const Store& store, std::string_view owner_kind, std::string_view owner_id,
                                  std::string_view name, std::string_view mime, std::string_view data);
// Without their data, oldest first.
Result<std::vector<Attachment>> load_attachments(const Store& store, std::string_view owner_kind,
                                                 std::string_view owner_id);
// The Base64 text; NotFound "file".
Result<std::string> load_attachment_data(const Store& store, std::string_view id);
Status delete_attachment(const Store& store, std::string_view id);

}  // namespace wenlo
