/*
 * Checks how files are attached to tasks and projects: which names, types, data and owners are
 * accepted, what is stored, and what goes into the sync journal. Files are added through the
 * fixture's helper, whose defaults are valid, so a case varies just the argument it is about.
 * Results are compared as text, either the expected value or the error's wording. Row counts at
 * the end of a test show that refused files left nothing behind.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/json/value_tree.hpp"
#include "core/model/issue.hpp"
#include "core/records/attachments.hpp"
#include "core/records/issue_edit.hpp"
#include "core/store/error_text.hpp"
#include "core/store/stored_time.hpp"
#include "core/store/task_fixture.hpp"
#include "core/util/base64.hpp"

namespace wenlo {
namespace {

// 3 * 1024 * 1024 bytes. Base64 writes 4 characters for 3 bytes, so a file of this size takes
// exactly 4,194,304 characters with no padding.
constexpr std::size_t kMaxBytes = 3'145'728;

// The Base64 text of `n` bytes.
std::string file_of(std::size_t n) { return base64_encode(std::string(n, 'x')); }

// Provides one owner of each kind: task i1 and project p1, both in workspace w1.
class AttachmentsTest : public test::TaskFixture {
 protected:
  void SetUp() override {
    TaskFixture::SetUp();
    insert_task("i1", 1);
    exec(
        "INSERT INTO projects (id, workspace_id, name, status, position, created_at, updated_at) VALUES "
        "('p1', 'w1', 'Launch', 'planned', 'a0', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00')");
  }
  // The default data decodes to the five bytes "hello", and the default owner is task i1.
  Result<Attachment> add(const std::string& name, const std::string& mime = "image/png",
                         const std::string& data = "aGVsbG8=", const std::string& kind = "task",
                         const std::string& owner = "i1") {
    return add_attachment(store(), kind, owner, name, mime, data);
  }
  std::int64_t stored_count() { return query_integer("SELECT count(*) FROM attachments"); }
};

TEST_F(AttachmentsTest, TheNameIsTheLastSegmentTrimmedAndWithinTheRule) {
  const std::string refused = "Invalid: Choose a file with a valid name (up to 255 characters).";
  // 255 characters but 510 bytes in UTF-8, which tells a limit on characters from one on bytes.
  std::string e_acute;
  for (int i = 0; i < 255; ++i) e_acute += "é";
  struct Case {
    std::string given;
    std::string want;  // the stored name, or the error
  };
  const Case cases[] = {
      {"C:\\Users\\me\\report.pdf", "report.pdf"},
      {"docs/plan.txt", "plan.txt"},
      {"  notes final.md \t", "notes final.md"},
      {std::string(255, 'a'), std::string(255, 'a')},
      {e_acute, e_acute},  // counted in characters, not bytes
      {std::string(256, 'a'), refused},
      {e_acute + "e", refused},
      {"docs/", refused},
      {"   ", refused},
      {"", refused},
      {"a\tb.txt", refused},
      {"a\x7f.txt", refused},
      {"a\u0085.txt", refused},
      {std::string("a\0b", 3), refused},
      // Never a folder's name, and no direction marks: U+202E shows
      // "invoice\u202Etxt.exe" as "invoiceexe.txt".
      {".", refused},
      {"..", refused},
      {"docs/..", refused},
      {" . ", refused},
      {"invoice\u202Etxt.exe", "invoicetxt.exe"},
      {"\u2067\u200F a.txt\u2069", "a.txt"},
      {"\u202E", refused},
      {".\u202E.", refused},
  };
  for (const Case& c : cases) {
    auto a = add(c.given);
    EXPECT_EQ(a ? a->name : test::error_text(a.error()), c.want) << c.given;
  }
  // Seven of the names above are accepted; the refused ones add no row.
  EXPECT_EQ(stored_count(), 7);
}

TEST_F(AttachmentsTest, OnlyFourImageTypesAreKept) {
  struct Case {
    const char* given;
    const char* stored;
  };
  // The type is matched exactly, so another case or a trailing space is enough to miss. An
  // unlisted type does not refuse the file; it is stored as plain bytes.
  const Case cases[] = {
      {"image/png", "image/png"},
      {"image/jpeg", "image/jpeg"},
      {"image/gif", "image/gif"},
      {"image/webp", "image/webp"},
      {"IMAGE/PNG", "application/octet-stream"},
      {"image/png ", "application/octet-stream"},
      {"image/svg+xml", "application/octet-stream"},
      {"application/pdf", "application/octet-stream"},
      {"", "application/octet-stream"},
  };
  // The same file name is added to the same task for each case, so names need not be unique.
  for (const Case& c : cases) EXPECT_EQ(add("f.bin", c.given).value().mime, c.stored) << c.given;
}

TEST_F(AttachmentsTest, TheDataIsStrictBase64OfOneByteToThreeMegabytes) {
  const std::string too_big = "Invalid: Files can be up to 3 MB each.";
  const std::string unreadable = "Invalid: This file could not be read.";
  struct Case {
    const char* what;
    std::string data;
    std::string want;
  };
  // In "aGVsbG9=" the last group carries 18 bits for 2 bytes; '9' stands for 61, binary 111101, so
  // the two spare bits are 01 instead of 00. "-_8=" would be valid with '+' and '/' in place of
  // its first two characters.
  const Case cases[] = {
      {"exactly 3 MB", file_of(kMaxBytes), "ok"},
      {"one byte more", file_of(kMaxBytes + 1), too_big},
      {"nothing", "", "Invalid: Choose a non-empty file up to 3 MB."},
      {"a line break", "aGVs\nbG8=", unreadable},
      {"a closing line break", "aGVsbG8=\n", unreadable},
      {"no padding", "aGVsbG8", unreadable},
      {"unused bits set", "aGVsbG9=", unreadable},
      {"the URL alphabet", "-_8=", unreadable},
      // The length is judged before anything is decoded.
      {"a huge text that is not Base64", std::string(4'194'305, '!'), too_big},
      {"the longest text that is not Base64", std::string(4'194'304, '!'), unreadable},
  };
  for (const Case& c : cases) {
    auto a = add("f.bin", "image/png", c.data);
    EXPECT_EQ(test::outcome(a), c.want) << c.what;
    // The first case is the one that succeeds, so the size to expect is the limit itself.
    if (a) {
      EXPECT_EQ(a->size, kMaxBytes);
    }
  }
  EXPECT_EQ(stored_count(), 1);
  // A refused file leaves no journal entry either.
  EXPECT_EQ(query_integer("SELECT count(*) FROM sync_ops WHERE entity = 'attachments'"), 1);
}

TEST_F(AttachmentsTest, AnAttachmentIsStoredWithItsOwnersWorkspaceAndJournalledWithItsData) {
  Attachment a = add("docs/shot.png", "image/png", "aGVsbG8=").value();
  EXPECT_EQ(a.workspace_id, kWorkspace);
  EXPECT_EQ(a.issue_id, "i1");
  EXPECT_EQ(a.project_id, std::nullopt);
  EXPECT_EQ(a.size, 5u);
  // The date "2024-01-01" takes positions 0 to 9, so the separator is at 10.
  EXPECT_EQ(a.created_at.find('T'), 10u);  // RFC 3339 with "T", unlike the other tables
  EXPECT_TRUE(read_stored_timestamp(a.created_at));
  auto entries = journal("attachments", a.id);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].op, "insert");
  // The record itself does not carry the data, so the journal entry is the record's JSON with the
  // Base64 text added under "data".
  json::Value want = json::to_value(a);
  want["data"] = "aGVsbG8=";
  EXPECT_EQ(entries[0].fields, want);
  EXPECT_EQ(load_attachment_data(store(), a.id).value(), "aGVsbG8=");

  // An owner fills one of the two id fields and leaves the other empty. "aGk=" is the two bytes
  // "hi".
  Attachment p = add("plan.pdf", "application/pdf", "aGk=", "project", "p1").value();
  EXPECT_EQ(p.project_id, "p1");
  EXPECT_EQ(p.issue_id, std::nullopt);
  EXPECT_EQ(p.size, 2u);
}

TEST_F(AttachmentsTest, TheOwnerMustBeATaskOrProjectThatExists) {
  struct Case {
    const char* kind;
    const char* owner;
    std::string want;
  };
  // The kind must match exactly and decides where the id is looked up: p1 exists, but not as a
  // task. The error names both kinds either way.
  const Case cases[] = {
      {"issue", "i1", "Invalid: Choose a project or task for this file."},
      {"Task", "i1", "Invalid: Choose a project or task for this file."},
      {"task", "p1", "NotFound: project or task p1"},
      {"project", "i1", "NotFound: project or task i1"},
      {"task", "i9", "NotFound: project or task i9"},
  };
  for (const Case& c : cases) EXPECT_EQ(test::outcome(add("f.png", "image/png", "aGk=", c.kind, c.owner)), c.want);
  // The kind is judged before the data.
  EXPECT_EQ(test::outcome(add("f.png", "image/png", "!", "issue")), "Invalid: Choose a project or task for this file.");
  // Listing checks the kind in the same way as adding.
  EXPECT_EQ(test::outcome(load_attachments(store(), "issue", "i1")),
            "Invalid: Choose a project or task for this file.");
  EXPECT_EQ(stored_count(), 0);
}

TEST_F(AttachmentsTest, ListsLeaveTheDataOutAndDeletingJournalsOnce) {
  Attachment first = add("one.png").value();
  Attachment second = add("two.png").value();
  Attachment on_project = add("three.png", "image/png", "aGk=", "project", "p1").value();
  auto listed = load_attachments(store(), "task", "i1").value();
  ASSERT_EQ(listed.size(), 2u);
  // Comparing the whole JSON shows that a listed record equals the one returned when it was added.
  // The oldest file comes first.
  EXPECT_EQ(json::to_value(listed[0]), json::to_value(first));
  EXPECT_EQ(listed[1].id, second.id);
  auto of_project = load_attachments(store(), "project", "p1").value();
  ASSERT_EQ(of_project.size(), 1u);
  EXPECT_EQ(of_project[0].id, on_project.id);
  // An owner that does not exist gives an empty list, whereas adding to it is an error.
  EXPECT_TRUE(load_attachments(store(), "task", "i9").value().empty());

  ASSERT_TRUE(delete_attachment(store(), first.id));
  auto entries = journal("attachments", first.id);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].op, "delete");
  EXPECT_EQ(entries[1].fields, json::Value::object());
  // Deleting twice is an error, not a quiet success.
  EXPECT_EQ(test::outcome(delete_attachment(store(), first.id)), "NotFound: file " + first.id);
  EXPECT_EQ(test::outcome(load_attachment_data(store(), first.id)), "NotFound: file " + first.id);

  // A task's files go with it, with no entries of their own.
  ASSERT_TRUE(delete_issue(store(), "i1"));
  EXPECT_TRUE(load_attachments(store(), "task", "i1").value().empty());
  // The one entry is the insert from when the file was added; deleting the task wrote none for the
  // file.
  EXPECT_EQ(journal("attachments", second.id).size(), 1u);
  // The project's file is the one left.
  EXPECT_EQ(stored_count(), 1);
}

}  // namespace
}  // namespace wenlo
