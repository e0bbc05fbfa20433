// Search answers from an index kept between calls: after any mix of writes
// on the store's own connection, another program's connection and rolled
// back transactions, it answers what a scan of every row answers.
#include <gtest/gtest.h>

#include <random>

#include "core/records/search_corpus.hpp"
#include "core/search/search_query.hpp"
#include "core/sqlite/query.hpp"
#include "ops/ops_fixture.hpp"
#include "ops/search_ops.hpp"

namespace wenlo {
namespace {

// Plays a seeded random mix of writes on two connections to one database file and, after each
// round, compares what search_workspace answers with what a SearchRun fed by a fresh read of the
// rows answers. The writes go in as SQL, and lists of the ids made so far let later steps edit or
// delete what earlier ones inserted. The scan side is built anew for each query, so it carries
// nothing over from earlier rounds. A failed assertion inside a step ends only that step, so the
// round loop checks for it before going on.
class KeptSearchTest : public test::BoardOps {
 protected:
  // What a search over freshly read rows answers.
  std::vector<SearchHit> scanned(std::string_view query, std::size_t limit) {
    SearchRun run(query, limit);
    auto read = scan_search_corpus(store(), "w1", [&run](const SearchDocumentView& doc) { run.offer(doc); });
    // ASSERT_ returns without a value, which a function that gives back hits cannot do, so a
    // failed read is recorded with EXPECT_ and the hits gathered so far are still returned.
    EXPECT_TRUE(read) << read.error().display();
    return std::move(run).hits();
  }

  // Hits are compared place by place, so order counts as much as content, and scores must be
  // equal, not merely close. The context is new on each call, so nothing stored in the context
  // itself reaches the next search.
  void expect_same_answers(std::string_view query, std::size_t limit) {
    OpsContext ctx = context();
    auto kept = search_workspace(ctx, "w1", query, limit);
    ASSERT_TRUE(kept) << kept.error().display();
    const auto want = scanned(query, limit);
    // Must come before the loop, which indexes `kept` by the positions of `want`.
    ASSERT_EQ(kept->size(), want.size()) << query;
    for (std::size_t i = 0; i < want.size(); ++i) {
      const auto& got = (*kept)[i];
      ASSERT_EQ(std::tie(got.id, got.kind, got.title, got.snippet, got.parent_id, got.score),
                std::tie(want[i].id, want[i].kind, want[i].title, want[i].snippet, want[i].parent_id, want[i].score))
          << query << " #" << i;
    }
  }
};

template <class... A>
void run_sql(const Store& on, const std::string& sql, const A&... args) {
  // Declared before the statement, so the statement is destroyed while the lock is still held.
  // Each call locks for one statement only; a step that calls this twice lets go in between.
  auto lock = on.lock();
  ASSERT_TRUE(lock);
  auto st = prepare_bound(lock->conn(), sql, args...);
  ASSERT_TRUE(st) << sql << ": " << st.error().display();
  auto done = st->run();
  ASSERT_TRUE(done) << sql << ": " << done.error().display();
}

TEST_F(KeptSearchTest, AnswersWhatAScanAnswersAfterEditsDeletesAndOtherWriters) {
  add_second_team();
  exec("INSERT INTO workspaces (id, name, slug, created_at, updated_at) VALUES ('w2', 'Other', 'other', "
       "'2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00')");
  auto other = test::open_test_store(path());
  ASSERT_TRUE(other) << other.error().display();

  // The words are chosen to collide: "sync" begins "synced", "plan" begins "planet", and some
  // differ only in case, with accented letters among them.
  const std::vector<std::string> vocabulary{"sync", "synced", "Sync", "badge", "plan", "planet", "été", "ÉTÉ", "a",
                                            "crash", "42"};
  const std::vector<std::string> times{"2024-01-01 00:00:00+00:00", "2024-02-01 00:00:00+00:00",
                                       "2024-03-01 00:00:00+00:00"};
  const std::vector<std::string> users{kAna, kBen, kCai};
  // The fixed seed repeats a run only within one build: C++ leaves the order in which arguments
  // are evaluated open, so another compiler may put the same draws into different fields.
  std::mt19937 random(20261218);
  // `from` must not be empty, or the remainder divides by zero; steps that pick from a list check
  // it first.
  const auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
  const auto text = [&](std::size_t words) {
    std::string out;
    // A word is followed by a space or, one time in three, by a comma, a newline and a space.
    // text(0) gives an empty string.
    for (std::size_t i = 0; i < words; ++i) out += pick(vocabulary) + (random() % 3 ? " " : ",\n ");
    return out;
  };
  std::vector<std::string> tasks;
  std::vector<std::string> comments;
  std::vector<std::string> notes;
  // One counter serves tasks, comments and notes, so ids never repeat. It is also the task's
  // number, which therefore has gaps but no duplicates.
  int made = 0;

  // Each step one write, on either connection, named after what it does.
  const std::vector<std::function<void(const Store&)>> steps{
      [&](const Store& on) {  // file a task
        const auto id = "i" + std::to_string(++made);
        run_sql(on,
                "INSERT INTO issues (id, workspace_id, team_id, number, title, description, state_id, priority, "
                "creator_id, position, created_at, updated_at) VALUES (?1, 'w1', ?2, ?3, ?4, ?5, 's-todo', 'none', "
                "'u-ana', 'a0', ?6, ?6)",
                id, random() % 2 ? "t1" : "t2", made, text(1 + random() % 3), text(random() % 12), pick(times));
        tasks.push_back(id);
      },
      [&](const Store& on) {  // edit a task
        if (tasks.empty()) return;
        run_sql(on, "UPDATE issues SET title = ?2, description = ?3, updated_at = ?4 WHERE id = ?1", pick(tasks),
                text(1 + random() % 3), text(random() % 12), pick(times));
      },
      [&](const Store& on) {  // delete a task: its comments go, its notes lose their link
        if (tasks.empty()) return;
        const auto at = random() % tasks.size();
        run_sql(on, "DELETE FROM issues WHERE id = ?1", tasks[at]);
        // The id has to leave the list with the row, or a later comment could be filed on a task
        // that is gone.
        tasks.erase(tasks.begin() + static_cast<std::ptrdiff_t>(at));
      },
      [&](const Store& on) {  // comment
        if (tasks.empty()) return;
        const auto id = "c" + std::to_string(++made);
        run_sql(on,
                "INSERT INTO comments (id, issue_id, author_id, body, created_at, updated_at) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?5)",
                id, pick(tasks), pick(users), text(1 + random() % 8), pick(times));
        comments.push_back(id);
      },
      [&](const Store& on) {  // edit or delete a comment
        if (comments.empty()) return;
        // Ids are never taken out of `comments`. One whose task was deleted matches no row, and an
        // UPDATE that matches nothing still succeeds in SQLite.
        const auto id = pick(comments);
        if (random() % 2) {
          // updated_at is not set here, so this changes the text without giving the row a new
          // time.
          run_sql(on, "UPDATE comments SET body = ?2 WHERE id = ?1", id, text(1 + random() % 8));
        } else {
          run_sql(on, "UPDATE comments SET deleted_at = ?2 WHERE id = ?1", id, pick(times));
        }
      },
      [&](const Store& on) {  // a project, new or renamed
        // Only p0 to p3 exist, so after a few inserts the conflict branch does the work, and it
        // leaves updated_at as it was.
        const auto id = "p" + std::to_string(random() % 4);
        run_sql(on,
                "INSERT INTO projects (id, workspace_id, name, description, status, position, created_at, updated_at) "
                "VALUES (?1, 'w1', ?2, ?3, 'planned', 'a0', ?4, ?4) "
                "ON CONFLICT (id) DO UPDATE SET name = excluded.name, description = excluded.description",
                id, text(1 + random() % 2), text(random() % 6), pick(times));
      },
      [&](const Store& on) {  // a note, new or edited, linked or dismissed
        if (notes.empty() || random() % 3 == 0) {
          const auto id = "n" + std::to_string(++made);
          run_sql(on,
                  "INSERT INTO stickies (id, workspace_id, owner_id, kind, title, content, issue_id, created_at, "
                  "updated_at) VALUES (?1, 'w1', 'u-ana', 'note', ?2, ?3, ?4, ?5, ?5)",
                  id, random() % 3 ? text(1) : std::string(" "), text(random() % 6),
                  tasks.empty() ? std::optional<std::string>() : std::optional<std::string>(pick(tasks)), pick(times));
          notes.push_back(id);
        } else {
          // `dismissed` is drawn again on each edit, true one time in four, so a dismissed note
          // can come back.
          run_sql(on, "UPDATE stickies SET content = ?2, dismissed = ?3 WHERE id = ?1", pick(notes),
                  text(random() % 6), random() % 4 == 0);
        }
      },
      [&](const Store& on) {  // rename a team's key or a person
        if (random() % 2) {
          const bool first = random() % 2;
          // Each team switches between two keys of its own, so the two never share one. "SYNC" and
          // "PLAN" also spell words that queries are made of.
          run_sql(on, "UPDATE teams SET key = ?2 WHERE id = ?1", first ? "t1" : "t2",
                  random() % 2 ? (first ? "SYNC" : "PLAN") : (first ? "ENG" : "DES"));
        } else {
          run_sql(on, "UPDATE users SET display_name = ?2 WHERE id = ?1", pick(users), text(1));
        }
      },
      [&](const Store& on) {  // move a task to another workspace and back
        if (tasks.empty()) return;
        const auto id = pick(tasks);
        run_sql(on, "UPDATE issues SET workspace_id = 'w2' WHERE id = ?1", id);
        // Half the time the task stays in "w2". Its id remains in `tasks`, so later steps also
        // write to tasks outside the searched workspace.
        if (random() % 2) run_sql(on, "UPDATE issues SET workspace_id = 'w1' WHERE id = ?1", id);
      },
      [&](const Store& on) {  // an edit rolled back
        if (tasks.empty()) return;
        // One lock spans BEGIN to ROLLBACK; run_sql would take and release its own around a single
        // statement.
        auto lock = on.lock();
        ASSERT_TRUE(lock);
        ASSERT_TRUE(lock->conn().execute_batch("BEGIN"));
        ASSERT_TRUE(prepare_bound(lock->conn(), "UPDATE issues SET title = 'sync rolled' WHERE id = ?1", pick(tasks))
                        ->run());
        ASSERT_TRUE(lock->conn().execute_batch("ROLLBACK"));
      },
  };

  for (int round = 0; round < 300; ++round) {
    const Store& on = random() % 4 == 0 ? *other : store();
    // One to three writes fall between searches, so there may be several changes to catch up with,
    // or none when the steps drawn had nothing to work on.
    for (int n = 1 + static_cast<int>(random() % 3); n > 0; --n) steps[random() % steps.size()](on);
    if (HasFatalFailure()) return;
    for (int q = 0; q < 3; ++q) {
      auto query = text(1 + random() % 2);
      // The cut counts bytes, not letters: "sync " has 5 and keeps 3, "syn", while "été " has 6 in
      // UTF-8 and keeps 4, which ends in the middle of the last letter.
      if (random() % 2) query = query.substr(0, query.size() / 2 + 1);  // a cut last word
      // One query in eight asks for only two hits, which checks which ones survive a short limit.
      expect_same_answers(query, random() % 8 == 0 ? 2 : 20);
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace wenlo
