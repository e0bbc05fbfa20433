/*
 * Groups a newest-first list of activities into sessions, and works out for a single change what
 * undoing it would write, whether the task still holds what it wrote, and whether a run of changes
 * had a net effect. Grouping calls the undo builder just to count the reversible entries and drops
 * the patch. Each decision dispatches on the activity's variant type, so a new kind falls to the
 * final else branches until it gets its own. Nothing here keeps state between calls.
 */
#include "core/sessions/change_sessions.hpp"

#include <type_traits>

#include "core/json/codec.hpp"
#include "core/model/enums.hpp"

namespace wenlo {

namespace {

template <class T>
json::Patch<T> set_or_clear(const std::optional<T>& value) {
  // An absent old value becomes an explicit clear, so undoing the first assignment of a field
  // empties it.
  return value ? json::Patch<T>::set(*value) : json::Patch<T>::cleared();
}

// A second's worth of nanoseconds counted exactly, so 120 s joins and
// 120.000000001 s does not.
bool within_gap(const Timestamp& older, const Timestamp& newer) {
  // 128-bit arithmetic keeps the multiplication by a billion from overflowing. The nanosecond part
  // may be negative, and so may the whole gap when the times are out of order; a negative gap
  // passes.
  __int128 gap = (static_cast<__int128>(newer.seconds()) - older.seconds()) * 1'000'000'000 +
                 (static_cast<__int128>(newer.nanos()) - older.nanos());
  return gap <= static_cast<__int128>(kSessionGapSeconds) * 1'000'000'000;
}

template <class T>
bool same_value(const std::optional<T>& before, const std::optional<T>& after) {
  return before == after;
}
template <class T>
bool same_value(const std::optional<T>& before, const T& after) {
  return before == after;
}
template <class T>
bool same_value(const T& before, const T& after) {
  return before == after;
}

}  // namespace

std::optional<IssuePatch> activity_undo_value(const ActivityKind& kind) {
  IssuePatch patch;
  bool reversible = std::visit(
      [&]<class K>(const K& k) {
        if constexpr (std::is_same_v<K, activity::StateChanged>) {
          if (!k.from_id) return false;
          patch.state_id = *k.from_id;
        } else if constexpr (std::is_same_v<K, activity::PriorityChanged>) {
          // A missing or unparsable old priority both end as None, so this kind is reversible
          // either way.
          auto word = k.from ? parse_priority(*k.from) : Result<Priority>(Priority::None);
          patch.priority = word.value_or(Priority::None);
        } else if constexpr (std::is_same_v<K, activity::AssigneeChanged>) {
          patch.assignee_id = set_or_clear(k.from);
        } else if constexpr (std::is_same_v<K, activity::TitleChanged>) {
          patch.title = k.from;
        } else if constexpr (std::is_same_v<K, activity::DueDateChanged>) {
          patch.due_date = set_or_clear(k.from);
        } else if constexpr (std::is_same_v<K, activity::EstimateChanged>) {
          patch.estimate = set_or_clear(k.from);
        } else if constexpr (std::is_same_v<K, activity::ParentChanged>) {
          patch.parent_id = set_or_clear(k.from);
        } else {
          return false;
        }
        return true;
      },
      kind);
  if (!reversible) return std::nullopt;
  return patch;
}

std::vector<ChangeSession> change_sessions(std::span<const Activity> activities) {
  std::vector<ChangeSession> sessions;
  for (const Activity& a : activities) {
    std::uint64_t reversible = activity_undo_value(a.kind) ? 1 : 0;
    if (!sessions.empty()) {
      ChangeSession& last = sessions.back();
      // The gap is measured from the oldest entry so far, not the newest. Changes at 300, 200 and
      // 90 s by one actor form one session: the gaps are 100 and 110 s, though the whole spans
      // 210.
      if (last.actor_id == a.actor_id && last.via == a.via && within_gap(a.created_at, last.started_at)) {
        last.started_at = a.created_at;
        last.entries.push_back(a);
        last.reversible += reversible;
        continue;
      }
    }
    sessions.push_back(ChangeSession{a.actor_id, a.via, a.created_at, a.created_at, {a}, reversible});
  }
  return sessions;
}

bool still_holds_written_value(const ActivityKind& kind, const Issue& task, std::string_view column_name) {
  return std::visit(
      [&]<class K>(const K& k) {
        if constexpr (std::is_same_v<K, activity::StateChanged>) {
          // Either the column's name or its id counts as a match.
          return k.to == column_name || k.to == task.state_id;
        } else if constexpr (std::is_same_v<K, activity::PriorityChanged>) {
          return k.to == json::word_of(task.priority);
        } else if constexpr (std::is_same_v<K, activity::AssigneeChanged>) {
          return k.to == task.assignee_id;
        } else if constexpr (std::is_same_v<K, activity::TitleChanged>) {
          return k.to == task.title;
        } else if constexpr (std::is_same_v<K, activity::DueDateChanged>) {
          return k.to == task.due_date;
        } else if constexpr (std::is_same_v<K, activity::EstimateChanged>) {
          return k.to == task.estimate;
        } else if constexpr (std::is_same_v<K, activity::ParentChanged>) {
          return k.to == task.parent_id;
        } else {
          return false;
        }
      },
      kind);
}

bool run_changes_the_field(const ActivityKind& oldest, const ActivityKind& newest) {
  // Past this check both variants hold the same type, which the std::get below relies on to not
  // throw.
  if (oldest.index() != newest.index()) return true;
  return std::visit(
      [&]<class K>(const K& first) {
        const K& last = std::get<K>(newest);
        if constexpr (std::is_same_v<K, activity::PriorityChanged>) {
          // An absent old priority equals "none", in step with the undo value.
          return first.from.value_or("none") != last.to;
        } else if constexpr (requires { first.from; last.to; }) {
          return !same_value(first.from, last.to);
        } else {
          return true;
        }
      },
      oldest);
}

}  // namespace wenlo
