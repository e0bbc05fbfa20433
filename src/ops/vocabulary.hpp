// The words the front-end shows for the tracker's nouns: plain (Task, Cycle,
// Goal) or standard project-management words (Issue, Sprint, Epic). The
// choice belongs to the database, not to a person.
#pragma once

#include <string_view>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/messages/results_work.hpp"
#include "core/store/store.hpp"
#include "ops/ops_context.hpp"

namespace wenlo {

// Every term in table order, in the chosen wording.
std::vector<Term> vocabulary_terms(bool standard);

// True only when the setting `vocabulary` is exactly "standard".
Result<bool> uses_standard_wording(const Store& store);

// Takes exactly "standard" or "plain"; answers the terms of the new wording.
Result<std::vector<Term>> set_vocabulary_wording(OpsContext& ctx, std::string_view wording);

}  // namespace wenlo
