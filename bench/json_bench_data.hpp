// Realistic records for the JSON benchmarks.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/messages/results_work.hpp"
#include "core/model/sync.hpp"

namespace wenlo_bench {

// Builds fixed sample records for the JSON benchmarks, with no clock or randomness, so each call
// with the same count gives equal data. Both builders take their ids from fake_id, and records
// refer to each other by passing it the same number again. The id is 36 characters in UUID layout,
// which fits the 40-byte buffer with its terminator; fake_id(1) is
// 9e3779b1-1c2d-4e5f-8a9b-000000009e3e. The unsigned products may wrap, but the first multiplier
// is odd, so different numbers still give different ids.
inline std::string fake_id(int n) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08x-1c2d-4e5f-8a9b-%012x", n * 2654435761u, n * 40503u + 7u);
  return buf;
}

inline std::vector<wenlo::SyncOp> sync_op_page(int count) {
  std::vector<wenlo::SyncOp> page;
  for (int i = 0; i < count; ++i) {
    // One stamp per operation, shared by the operation and all its fields; its first part rises by
    // one with each i.
    wenlo::Hlc at{1714557600000 + i, static_cast<std::uint32_t>(i % 7), fake_id(9999)};
    wenlo::SyncOp op;
    op.seq = 1000 + i;
    op.id = fake_id(i);
    op.workspace_id = fake_id(1);
    op.entity = "issue";
    op.entity_id = fake_id(i + 5000);
    op.op = i % 3 == 0 ? wenlo::OpKind::Insert : wenlo::OpKind::Update;
    // Mixes strings with a number, and the description holds quotes and a newline, so the escaping
    // paths of reader and writer are measured too.
    op.fields = {
        {"title", "Make the board load faster on large teams (" + std::to_string(i) + ")", at},
        {"description", "The board takes several seconds to open when a team has \"many\" tasks.\nProfile it.", at},
        {"priority", "high", at},
        {"estimate", i % 8, at},
        {"updatedAt", "2024-05-01T10:00:00.123Z", at},
    };
    op.at = at;
    page.push_back(std::move(op));
  }
  return page;
}

inline wenlo::Bootstrap bootstrap_answer(int tasks) {
  wenlo::Bootstrap b;
  auto t0 = wenlo::Timestamp::from_parts(1714557600, 123000000);
  b.workspace = {fake_id(1), "Acme", "acme", std::nullopt, false, t0, t0};
  b.current_user_id = fake_id(2);
  b.teams.push_back({fake_id(3), fake_id(1), "Engineering", "ENG", std::nullopt, "#5e6ad2", tasks + 1, t0, t0});
  b.active_team = fake_id(3);
  const char* names[] = {"Backlog", "Todo", "In Progress", "Done", "Canceled"};
  for (int i = 0; i < 5; ++i)
    b.states.push_back({fake_id(10 + i), fake_id(3), names[i], static_cast<wenlo::StateKind>(i), "#aabbcc",
                        "a" + std::to_string(i), "circle"});
  for (int i = 0; i < tasks; ++i) {
    wenlo::Issue is;
    is.id = fake_id(100 + i);
    is.workspace_id = fake_id(1);
    is.team_id = fake_id(3);
    is.number = i + 1;
    is.title = "Make the board load faster on large teams (" + std::to_string(i) + ")";
    is.description = "The board takes several seconds to open when a team has many tasks.\nProfile it first.";
    // Points at one of the five states made above, whose ids use the numbers 10 to 14.
    is.state_id = fake_id(10 + i % 5);
    is.priority = static_cast<wenlo::Priority>(i % 5);
    // Optional fields are left unset on some tasks, so the text holds both cases: i = 4 has no
    // estimate, i = 5 has 5.
    if (i % 2) is.estimate = i % 8;
    if (i % 3) is.assignee_id = fake_id(2);
    is.creator_id = fake_id(2);
    if (i % 4 == 0) is.due_date = t0;
    is.position = "a" + std::to_string(i);
    is.created_at = t0;
    is.updated_at = t0;
    b.issues.push_back(std::move(is));
  }
  b.people.push_back({fake_id(2), "me@example.com", "You", std::nullopt, t0});
  b.labels.push_back({fake_id(50), fake_id(1), "bug", "#ff0000", std::nullopt});
  // Keys repeat the ids of every third task, so 1,000 tasks give 334 entries.
  for (int i = 0; i < tasks; i += 3) b.issue_labels[fake_id(100 + i)] = {fake_id(50)};
  b.theme = "system";
  b.density = "comfortable";
  b.platform = "platform-linux";
  return b;
}

}  // namespace wenlo_bench
