/*
 * Attaches notes to tasks by file path and checks the path rules, the titles, and what happens
 * when a note is attached or detached twice. A note is identified by its task and trimmed path, so
 * attaching it again updates the existing row. None of these calls writes to the journal.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/messages/results_tools.hpp"
#include "core/records/note_attachments.hpp"
#include "core/store/board_fixture.hpp"

namespace wenlo {
namespace {

class NoteAttachmentsTest : public test::BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    insert_task("i1", 1);
    insert_task("i2", 2);
  }
  NoteAttachment attach(const std::string& issue, const std::string& path, const std::string& title) {
    auto n = attach_note(store(), issue, path, title);
    EXPECT_TRUE(n) << path << ": " << n.error().display();
    return n.value_or(NoteAttachment{});
  }
};

TEST_F(NoteAttachmentsTest, PathsAreCheckedAndTitlesFallBackToTheFileName) {
  struct Case {
    const char* path;
    const char* title;
    const char* want;  // the stored title, or the refusal
    bool refused;
  };
  // Both slash styles end the folder part, so the first path gives "Plan". Titles are trimmed, and
  // a blank one falls back to the file name. The extension is accepted in any mix of case tried
  // here, and a blank path gets its own message instead of the one about the file type.
  const Case cases[] = {
      {"C:\\Notes\\Plan.plm", "", "Plan", false},
      {"/home/ana/Roadmap.plm", "  Next quarter  ", "Next quarter", false},
      {"/home/ana/Upper.PLM", "", "Upper", false},
      {"/home/ana/Mixed.Plm", " ", "Mixed.Plm", false},  // only .plm and .PLM are cut off
      {"/home/ana/notes.txt", "", "That is not a Pellam note.", true},
      {"/home/ana/plan", "", "That is not a Pellam note.", true},
      {" \t ", "Title", "Which note?", true},
  };
  for (const Case& c : cases) {
    auto n = attach_note(store(), "i1", c.path, c.title);
    if (c.refused) {
      ASSERT_FALSE(n) << c.path;
      EXPECT_EQ(n.error().kind(), ErrorKind::Invalid);
      EXPECT_EQ(n.error().message(), c.want);
    } else {
      ASSERT_TRUE(n) << c.path << ": " << n.error().display();
      EXPECT_EQ(n->title, c.want);
      EXPECT_EQ(n->path, c.path);
    }
  }
  EXPECT_EQ(load_note_attachments(store(), "i1").value().size(), 4u);
  // A missing task surfaces as a database error, not as NotFound.
  EXPECT_EQ(attach_note(store(), "i-missing", "a.plm", "").error().kind(), ErrorKind::Db);
}

TEST_F(NoteAttachmentsTest, AttachingAgainKeepsTheRowAndTakesTheNewTitle) {
  NoteAttachment first = attach("i1", "/n/Plan.plm", "");
  NoteAttachment other = attach("i1", "/n/Other.plm", "");
  // The spaces around the path are dropped before the lookup, so this finds the first row: id and
  // time stay, the title changes. The same path on i2 is a row of its own.
  NoteAttachment again = attach("i1", "  /n/Plan.plm ", "Roadmap");
  EXPECT_EQ(again.id, first.id);
  EXPECT_EQ(again.attached_at, first.attached_at);
  EXPECT_EQ(again.title, "Roadmap");
  NoteAttachment elsewhere = attach("i2", "/n/Plan.plm", "");
  EXPECT_NE(elsewhere.id, first.id);

  std::vector<std::string> listed;
  auto attached = load_note_attachments(store(), "i1");
  ASSERT_TRUE(attached);
  for (const NoteAttachment& n : *attached) listed.push_back(n.id + " " + n.title);
  // The renamed note keeps its place ahead of the other one.
  EXPECT_EQ(listed, (std::vector<std::string>{first.id + " Roadmap", other.id + " Other"}));

  // Detaching a note that is already gone succeeds, so the call can be repeated. Only i1's row
  // goes; i2 keeps its note with the same path.
  EXPECT_TRUE(detach_note(store(), first.id));
  EXPECT_TRUE(detach_note(store(), first.id));
  EXPECT_EQ(load_note_attachments(store(), "i1").value().size(), 1u);
  EXPECT_EQ(load_note_attachments(store(), "i2").value().size(), 1u);
  EXPECT_TRUE(load_note_attachments(store(), "i-missing").value().empty());
  EXPECT_EQ(query_integer("SELECT count(*) FROM sync_ops"), 0);
}

}  // namespace
}  // namespace wenlo
