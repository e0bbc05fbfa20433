/*
 * Defines the JSON code of tasks and their attached records from the tables in issue_fields.hpp.
 */
#include "core/model/issue.hpp"

#include "core/json/record.hpp"
#include "core/model/issue_fields.hpp"

using namespace wenlo;
using wenlo::json::field;

WENLO_JSON_DEFINE_RECORD(Issue)

WENLO_JSON_DEFINE_RECORD(Label)

WENLO_JSON_DEFINE_RECORD(Comment)

WENLO_JSON_DEFINE_RECORD(Attachment)

WENLO_JSON_DEFINE_RECORD(TimeEntry)
