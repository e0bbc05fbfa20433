// The field tables of history entries and updates: each field's JSON key and, for a stored
// record, its table and column, in one place for the JSON forms and the store.
#pragma once

#include <string_view>
#include <tuple>

#include "core/json/field.hpp"
#include "core/model/activity.hpp"

template <>
struct wenlo::json::RecordDef<wenlo::Activity> {
  static constexpr std::string_view name = "Activity";
  static constexpr std::string_view table = "activities";
  static constexpr auto fields =
      std::make_tuple(field("id", &Activity::id), field("issueId", &Activity::issue_id),
                      field("actorId", &Activity::actor_id), flatten(&Activity::kind).json_in("payload", "activity"),
                      field("createdAt", &Activity::created_at), field("via", &Activity::via));
};

template <>
struct wenlo::json::RecordDef<wenlo::Notification> {
  static constexpr std::string_view name = "Notification";
  static constexpr auto fields = std::make_tuple(
      field("id", &Notification::id), field("issueId", &Notification::issue_id),
      field("issueReference", &Notification::issue_reference).computed(2),
      field("issueTitle", &Notification::issue_title), field("actorId", &Notification::actor_id),
      field("actorName", &Notification::actor_name), flatten(&Notification::kind).json_in("payload", "update"),
      field("createdAt", &Notification::created_at), field("readAt", &Notification::read_at));
};
