// Filing a task: the suggested tag put on it after the commit.
#pragma once

#include "core/base/core_error.hpp"
#include "core/classify/prediction.hpp"
#include "core/model/issue.hpp"
#include "core/store/store.hpp"

namespace wenlo {

// Puts the tag of the class on a task that carries none, finding the
// workspace's tag of that name or making it, all in one transaction; Invalid
// for a class that has no tag.
Status apply_suggested_tag(const Store& store, const Issue& issue, SuggestedTag tag);

}  // namespace wenlo
