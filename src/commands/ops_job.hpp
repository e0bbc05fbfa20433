// The store job of a command whose work is an operation: the context is
// built fresh for the job (the store and the call's clock, no acting user
// given) even when the work uses only the store.
#pragma once

#include <utility>

#include "commands/store_job.hpp"
#include "ops/ops_context.hpp"

namespace wenlo::commands {

// `work` takes an OpsContext& and answers a Result<T> or a Status.
template <class Work>
StoreJob ops_job(Work work) {
  return store_job([work = std::move(work)](const JobContext& cx) {
    OpsContext ops(cx.store, cx.clock);
    return work(ops);
  });
}

}  // namespace wenlo::commands
