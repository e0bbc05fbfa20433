#include "core/model/issue.hpp"

#include "core/json/json.hpp"
#include "core/json/record.hpp"
#include "core/model/issue_fields.hpp"

using namespace wenlo;
using wenlo::json::field;

WENLO_JSON_DEFINE_RECORD(Issue)

WENLO_JSON_DEFINE_RECORD(Label)

WENLO_JSON_DEFINE_RECORD(Comment)

WENLO_JSON_DEFINE_RECORD(Attachment)

WENLO_JSON_DEFINE_RECORD(TimeEntry)

namespace wenlo {

std::string issue_to_json(const Issue& v) { return json::to_text(v); }
json::Value issue_to_json_value(const Issue& v) { return json::to_value(v); }
std::string label_to_json(const Label& v) { return json::to_text(v); }
json::Value label_to_json_value(const Label& v) { return json::to_value(v); }
std::string comment_to_json(const Comment& v) { return json::to_text(v); }
json::Value comment_to_json_value(const Comment& v) { return json::to_value(v); }
std::string attachment_to_json(const Attachment& v) { return json::to_text(v); }
json::Value attachment_to_json_value(const Attachment& v) { return json::to_value(v); }
json::Value time_entry_to_json_value(const TimeEntry& v) { return json::to_value(v); }

}  // namespace wenlo
