/*
 * Lists the activity, sync, view and automation types that can be read by name, in a static table
 * that find_type searches through a span.
 */
#include "core/model/activity.hpp"
#include "core/model/automation.hpp"
#include "core/model/sync.hpp"
#include "core/model/view.hpp"
#include "wenlo_dev/json_types.hpp"

namespace wenlo_dev {

std::span<const JsonType> journal_json_types() {
  // This group is searched after the entities and the first match wins, so a name that is also in
  // their table would not reach its row here.
  static const JsonType types[] = {
      json_type<wenlo::ActivityKind>("ActivityKind"),
      json_type<wenlo::UpdateKind>("UpdateKind"),
      json_type<wenlo::OpKind>("OpKind"),
      json_type<wenlo::Hlc>("Hlc"),
      json_type<wenlo::FieldOp>("FieldOp"),
      json_type<wenlo::SyncOp>("SyncOp"),
      json_type<wenlo::Contents>("Contents"),
      json_type<wenlo::Sealed>("Sealed"),
      json_type<wenlo::WrappedKey>("WrappedKey"),
      json_type<wenlo::Layout>("Layout"),
      json_type<wenlo::GroupBy>("GroupBy"),
      json_type<wenlo::SortBy>("SortBy"),
      json_type<wenlo::SortDirection>("SortDirection"),
      json_type<wenlo::Filter>("Filter"),
      json_type<wenlo::ViewSpec>("ViewSpec"),
      json_type<wenlo::Trigger>("Trigger"),
      json_type<wenlo::Condition>("Condition"),
      json_type<wenlo::Action>("Action"),
  };
  return types;
}

}  // namespace wenlo_dev
