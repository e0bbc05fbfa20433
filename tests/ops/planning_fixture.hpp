// The board fixture with a second workspace ("w2", team "t9") and contexts
// whose store and operations share one clock.
#pragma once

#include <list>
#include <string>

#include "core/base/timestamp.hpp"
#include "core/store/store.hpp"
#include "ops/ops_fixture.hpp"

namespace wenlo::test {

class PlanningOps : public BoardOps {
 protected:
  void SetUp() override {
    BoardOps::SetUp();
    exec(R"sql(
      INSERT INTO workspaces (id, name, slug, created_at, updated_at)
        VALUES ('w2', 'Other', 'other', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');
      INSERT INTO teams (id, workspace_id, name, key, created_at, updated_at)
        VALUES ('t9', 'w2', 'Elsewhere', 'ELS', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00');
    )sql");
  }

  static Timestamp time(std::string_view text) { return parse_timestamp(text).value(); }

  // A context at `now` whose store writes that time too.
  OpsContext at(Timestamp now) {
    Clock clock = [now] { return now; };
    const Store& timed = handles_.emplace_back(store().with_clock(clock));
    return OpsContext(timed, clock);
  }
  OpsContext at(std::string_view text) { return at(time(text)); }

  void archive_task(const std::string& id) {
    exec("UPDATE issues SET archived_at = '2024-02-01 00:00:00+00:00' WHERE id = '" + id + "'");
  }

 private:
  std::list<Store> handles_;
};

}  // namespace wenlo::test
