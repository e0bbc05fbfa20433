// What the recurrence sweep answers for each task it filed.
#pragma once

#include <string>

#include "core/base/timestamp.hpp"

namespace wenlo {

struct RecurrenceRun {
  std::string recurrence_id;
  std::string issue_id;   // the task filed
  Timestamp next_run_at;  // the time the recurrence now waits for
};

}  // namespace wenlo
