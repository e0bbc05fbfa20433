// Realistic records for the JSON benchmarks.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/model/sync.hpp"

namespace wenlo_bench {

inline std::string fake_id(int n) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08x-1c2d-4e5f-8a9b-%012x", n * 2654435761u, n * 40503u + 7u);
  return buf;
}

inline std::vector<wenlo::SyncOp> sync_op_page(int count) {
  std::vector<wenlo::SyncOp> page;
  for (int i = 0; i < count; ++i) {
    wenlo::Hlc at{1714557600000 + i, static_cast<std::uint32_t>(i % 7), fake_id(9999)};
    wenlo::SyncOp op;
    op.seq = 1000 + i;
    op.id = fake_id(i);
    op.workspace_id = fake_id(1);
    op.entity = "issue";
    op.entity_id = fake_id(i + 5000);
    op.op = i % 3 == 0 ? wenlo::OpKind::Insert : wenlo::OpKind::Update;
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

}  // namespace wenlo_bench
