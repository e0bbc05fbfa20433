// Turns an operation's outcome into a store job's: the value written as JSON
// (none answers null), or the error as it is.
#pragma once

#include <string>
#include <type_traits>
#include <utility>

#include "commands/command.hpp"
#include "core/json/text.hpp"

namespace wenlo::commands {

// `work` takes the JobContext and answers a Result<T> or a Status.
template <class Work>
StoreJob store_job(Work work) {
  return [work = std::move(work)](const JobContext& cx) -> Result<std::string> {
    auto outcome = work(cx);
    if (!outcome) return fail(std::move(outcome).error());
    using Value = typename decltype(outcome)::value_type;
    if constexpr (std::is_void_v<Value>) {
      return std::string("null");
    } else {
      return json::to_text(*outcome);
    }
  };
}

}  // namespace wenlo::commands
