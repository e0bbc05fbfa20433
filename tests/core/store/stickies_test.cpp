/*
 * Exercises sticky notes and their pictures through the store: saving, listing, deleting, and the
 * checks a picture passes before it is kept. note() builds a complete note that varies by id and
 * update time, and the fixture's helpers wrap the store calls and report their errors. Lists come
 * back by update time, so the tests set times by hand and read the effect of an operation from the
 * order of ids. The last test needs no store and covers the step before it, turning Base64 text
 * into picture bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/text.hpp"
#include "core/model/sticky.hpp"
#include "core/store/board_fixture.hpp"
#include "core/records/stickies.hpp"
#include "core/util/base64.hpp"

namespace wenlo {
namespace {

// The refusal messages contain a run of exactly this many spaces, and the tests compare the whole
// text. Naming the run keeps its length visible.
const std::string kEighteenSpaces(18, ' ');

// Drops the value and keeps success or error, so results of different types fit into one table of
// Status.
template <class T>
Status outcome(const Result<T>& r) {
  if (!r) return fail(r.error());
  return {};
}

// The workspace and owner must already exist for a save to succeed. The creation time is fixed, so
// two notes differ in id, title and update time unless a test changes more.
Sticky note(const std::string& id, std::int64_t updated_seconds) {
  Sticky s;
  s.id = id;
  s.workspace_id = "w1";
  s.owner_id = "u-ana";
  s.title = "Title " + id;
  s.content = "words";
  s.boxes = "[]";
  s.theme = "dark";
  s.created_at = Timestamp::from_parts(1'700'000'000, 0);
  s.updated_at = Timestamp::from_parts(updated_seconds, 0);
  return s;
}

class StickiesTest : public test::BoardFixture {
 protected:
  // ASSERT needs a void function and leaves just this helper on failure; the calling test carries
  // on.
  void save(const Sticky& s) {
    auto r = save_sticky(store(), s);
    ASSERT_TRUE(r) << r.error().display();
  }
  std::vector<std::string> listed(const std::string& owner = "u-ana") {
    std::vector<std::string> ids;
    auto notes = load_stickies(store(), owner);
    EXPECT_TRUE(notes) << notes.error().display();
    for (const Sticky& s : notes.value_or(std::vector<Sticky>{})) ids.push_back(s.id);
    return ids;
  }
  // The name is padded so that trimming shows in the result, and the bytes are all 7 so that they
  // can be recognised when read back.
  NoteImage add(const std::string& sticky, std::size_t size, const std::string& mime = "image/png") {
    auto image = add_note_image(store(), sticky, " shot.png ", mime, sqlite::Bytes(size, 7));
    EXPECT_TRUE(image) << image.error().display();
    return image.value_or(NoteImage{});
  }
};

TEST_F(StickiesTest, SavingAgainKeepsWorkspaceOwnerAndCreationAndTakesTheRest) {
  Sticky s = note("n1", 1'700'000'100);
  s.kind = StickyKind::IssueRef;
  s.geometry = StickyGeometry{-40, 12, 300, 200};
  s.pinned = true;
  save(s);
  // Comparing the JSON text checks all the serialised fields at once, including those a later
  // change adds to the JSON.
  EXPECT_EQ(json::to_text(load_sticky(store(), "n1").value()), json::to_text(s));

  // w2 has to be a real workspace: the second save must succeed and ignore the change, and not be
  // refused for an unknown reference.
  exec("INSERT INTO workspaces (id, name, slug, created_at, updated_at) VALUES "
       "('w2', 'Other', 'other', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00')");
  Sticky again = s;
  again.workspace_id = "w2";
  again.owner_id = "u-ben";
  again.created_at = Timestamp::from_parts(1'800'000'000, 0);
  again.updated_at = Timestamp::from_parts(1'800'000'000, 0);
  again.title = "Renamed";
  again.title_edited = true;
  again.geometry.reset();
  again.dismissed = true;
  save(again);

  Sticky stored = load_sticky(store(), "n1").value();
  EXPECT_EQ(stored.workspace_id, "w1");
  EXPECT_EQ(stored.owner_id, "u-ana");
  EXPECT_EQ(stored.created_at, s.created_at);
  EXPECT_EQ(stored.updated_at, again.updated_at);
  EXPECT_EQ(stored.title, "Renamed");
  EXPECT_TRUE(stored.title_edited && stored.dismissed);
  EXPECT_FALSE(stored.geometry);
  // A note without geometry is stored as four NULLs, so the old position and size are cleared and
  // not left behind.
  EXPECT_EQ(query_integer("SELECT count(*) FROM stickies WHERE x IS NULL AND y IS NULL AND width IS NULL "
                          "AND height IS NULL"),
            1);
  EXPECT_EQ(query_integer("SELECT count(*) FROM sync_ops"), 0);
}

TEST_F(StickiesTest, MissingNotesAndUnknownReferences) {
  struct Case {
    const char* what;
    Status result;
    ErrorKind kind;
    const char* entity;
  };
  Sticky orphan = note("n1", 1'700'000'000);
  orphan.workspace_id = "w-missing";
  Sticky unowned = note("n2", 1'700'000'000);
  unowned.owner_id = "u-missing";
  Sticky unlinked = note("n3", 1'700'000'000);
  unlinked.issue_id = "i-missing";
  // The calls run while this table is built, in the order written; the loop below only looks at
  // their results. Lookups by a missing id give NotFound with an entity and id, while saves with
  // an unknown reference fail in the database and carry no entity to check.
  const Case cases[] = {
      {"load", outcome(load_sticky(store(), "nope")), ErrorKind::NotFound, "sticky"},
      {"delete", delete_sticky(store(), "nope"), ErrorKind::NotFound, "sticky"},
      {"picture of no note", outcome(add_note_image(store(), "nope", "", "image/png", {1})), ErrorKind::NotFound,
       "note"},
      {"picture read", outcome(load_note_image(store(), "nope")), ErrorKind::NotFound, "image"},
      {"picture delete", delete_note_image(store(), "nope"), ErrorKind::NotFound, "image"},
      {"workspace", save_sticky(store(), orphan), ErrorKind::Db, nullptr},
      {"owner", save_sticky(store(), unowned), ErrorKind::Db, nullptr},
      {"task", save_sticky(store(), unlinked), ErrorKind::Db, nullptr},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.result) << c.what;
    EXPECT_EQ(c.result.error().kind(), c.kind) << c.what;
    if (c.entity) {
      EXPECT_STREQ(c.result.error().entity(), c.entity) << c.what;
      EXPECT_EQ(c.result.error().id(), "nope") << c.what;
    }
  }
  // Listing the pictures of an unknown note is an empty success, unlike the single lookups above.
  EXPECT_TRUE(load_note_images(store(), "nope").value().empty());
  // The three refused saves left no row behind.
  EXPECT_EQ(query_integer("SELECT count(*) FROM stickies"), 0);
}

TEST_F(StickiesTest, AnOwnersNotesComeNewestFirstFromEveryWorkspace) {
  exec("INSERT INTO workspaces (id, name, slug, created_at, updated_at) VALUES "
       "('w2', 'Other', 'other', '2024-01-01 00:00:00+00:00', '2024-01-01 00:00:00+00:00')");
  // b is saved before a although both have the same time, so the order a, b in the result cannot
  // come from insertion.
  save(note("b", 1'700'000'100));
  save(note("a", 1'700'000'100));  // same time: by id
  Sticky elsewhere = note("c", 1'700'000'300);
  // The note is in another workspace and dismissed, yet it still heads the list: neither filters
  // what an owner sees.
  elsewhere.workspace_id = "w2";
  elsewhere.dismissed = true;
  save(elsewhere);
  save(note("d", 1'700'000'200));
  Sticky bens = note("e", 1'700'000'900);
  bens.owner_id = "u-ben";
  save(bens);
  // The update times end in 300, 200, 100 and 100, newest first.
  EXPECT_EQ(listed(), (std::vector<std::string>{"c", "d", "a", "b"}));
  EXPECT_EQ(listed("u-ben"), std::vector<std::string>{"e"});
  EXPECT_TRUE(listed("u-cai").empty());
}

TEST_F(StickiesTest, PicturesArePositionedAfterTheLastAndTouchTheNote) {
  save(note("n1", 1'700'000'100));
  save(note("n2", 1'700'000'200));
  ASSERT_EQ(listed(), (std::vector<std::string>{"n2", "n1"}));

  NoteImage first = add("n1", 3);
  EXPECT_EQ(first.name, "shot.png");
  EXPECT_EQ(first.bytes, 3u);
  // n1 was 100 seconds behind n2, so the added picture must have moved its update time past that
  // of n2.
  EXPECT_EQ(listed(), (std::vector<std::string>{"n1", "n2"}));  // brought to the top
  NoteImage second = add("n1", 5);
  NoteImage third = add("n1", 1);
  EXPECT_EQ((std::vector<std::int64_t>{first.position, second.position, third.position}),
            (std::vector<std::int64_t>{0, 1, 2}));

  save(note("n2", 1'800'000'000));
  ASSERT_TRUE(delete_note_image(store(), second.id));
  EXPECT_EQ(listed(), (std::vector<std::string>{"n2", "n1"}));  // deleting does not touch the note
  // Positions 0 and 2 are left after the deletion. The next one is the highest plus one, 3;
  // counting the pictures would give 2 and collide with the third.
  EXPECT_EQ(add("n1", 2).position, 3);

  std::vector<std::pair<std::int64_t, std::uint64_t>> seen;
  auto images = load_note_images(store(), "n1");
  ASSERT_TRUE(images);
  for (const NoteImage& i : *images) seen.emplace_back(i.position, i.bytes);
  // Each pair is position and size. The gap at 1 stays, as later pictures are not renumbered.
  EXPECT_EQ(seen, (std::vector<std::pair<std::int64_t, std::uint64_t>>{{0, 3}, {2, 1}, {3, 2}}));
  NoteImageData data = load_note_image(store(), first.id).value();
  EXPECT_EQ(data.mime, "image/png");
  EXPECT_EQ(data.bytes, sqlite::Bytes(3, 7));

  // A note's pictures go with it; a deleted task leaves its notes unlinked.
  insert_task("i1", 1);
  Sticky linked = note("n3", 1'700'000'000);
  linked.issue_id = "i1";
  save(linked);
  // Deletes the row directly in SQL, so unlinking the note rests on the database's own rules and
  // not on a store function.
  exec("DELETE FROM issues WHERE id = 'i1'");
  EXPECT_FALSE(load_sticky(store(), "n3").value().issue_id);
  ASSERT_TRUE(delete_sticky(store(), "n1"));
  // All the pictures added here belonged to n1, so zero rows means that every one went with it.
  EXPECT_EQ(query_integer("SELECT count(*) FROM note_images"), 0);
  EXPECT_EQ(query_integer("SELECT count(*) FROM sync_ops"), 0);
}

TEST_F(StickiesTest, APictureIsCheckedForTypeThenEmptinessThenSize) {
  save(note("n1", 1'700'000'000));
  const std::string not_a_picture = "A note takes a PNG, JPEG, GIF or WebP. Anything a browser might" +
                                    kEighteenSpaces + "read as a document — an SVG most of all — is not a picture here.";
  // The figure is the size divided by 1,048,576 and given to one decimal: 5,000,000 bytes is 4.77,
  // shown as 4.8, and one byte over the limit still reads 4.0.
  auto too_large = [](const char* mib) {
    return std::string("That is ") + mib + "MB. A note takes up to 4MB — past that, a link to" + kEighteenSpaces +
           "the file is the honest answer.";
  };
  struct Case {
    const char* mime;
    std::size_t size;
    std::string refusal;  // empty: accepted
    const char* stored_mime;
  };
  // The order of checks shows where a picture breaks two rules: text/plain with no bytes is
  // refused for its type, not for being empty. A picture of exactly kMaxNoteImageBytes is accepted
  // and one byte more is not. Types are trimmed and lower-cased before they are compared, but
  // image/jpg is not taken as image/jpeg.
  const Case cases[] = {
      {" Image/PNG ", 10, "", "image/png"},
      {"image/jpeg", 1, "", "image/jpeg"},
      {"IMAGE/GIF", 1, "", "image/gif"},
      {"image/webp", kMaxNoteImageBytes, "", "image/webp"},
      {"image/jpg", 10, not_a_picture, nullptr},
      {"image/svg+xml", 10, not_a_picture, nullptr},
      {"text/plain", 0, not_a_picture, nullptr},
      {"image/png", 0, "That image is empty.", nullptr},
      {"image/png", kMaxNoteImageBytes + 1, too_large("4.0"), nullptr},
      {"image/png", 5'000'000, too_large("4.8"), nullptr},
  };
  for (const Case& c : cases) {
    auto image = add_note_image(store(), "n1", "", c.mime, sqlite::Bytes(c.size, 1));
    if (c.refusal.empty()) {
      ASSERT_TRUE(image) << c.mime << ": " << image.error().display();
      // The cleaned type is what gets stored, so " Image/PNG " comes back as image/png.
      EXPECT_EQ(image->mime, c.stored_mime);
      EXPECT_EQ(load_note_image(store(), image->id).value().bytes.size(), c.size);
    } else {
      ASSERT_FALSE(image) << c.mime << " " << c.size;
      EXPECT_EQ(image.error().kind(), ErrorKind::Invalid);
      EXPECT_EQ(image.error().message(), c.refusal);
    }
  }
  // One row for each of the four accepted cases; a refusal writes nothing.
  EXPECT_EQ(query_integer("SELECT count(*) FROM note_images"), 4);
}

TEST(NotePictureText, IsRefusedByItsLengthBeforeItIsDecoded) {
  // Encodes a picture of exactly the allowed size, to pin the longest text that must still decode.
  const std::string largest = base64_encode(std::string(kMaxNoteImageBytes, 'x'));
  struct Case {
    const char* what;
    std::string text;
    const char* refusal;  // nullptr: decodes
  };
  // The size in a refusal is worked out from the text, four characters standing for three bytes:
  // 8,000,000 characters make 6,000,000 bytes, or 5.7 when divided by 1,048,576. Short texts pass
  // the length check and fail in decoding, which accepts neither a line break nor a missing pad.
  const Case cases[] = {
      {"the largest picture", largest, nullptr},
      {"one group longer, valid", largest + "eHh4", "That is 4.0MB."},
      // Not Base64 at all, yet refused as too large: the length is looked at first.
      {"far longer, not Base64", std::string(8'000'000, '!'), "That is 5.7MB."},
      {"a line break", "eHh4\neHh4", "That image could not be read."},
      {"missing padding", "eHg", "That image could not be read."},
  };
  for (const Case& c : cases) {
    auto bytes = decode_note_image(c.text);
    if (!c.refusal) {
      ASSERT_TRUE(bytes) << c.what;
      EXPECT_EQ(bytes->size(), kMaxNoteImageBytes);
      continue;
    }
    ASSERT_FALSE(bytes) << c.what;
    EXPECT_EQ(bytes.error().kind(), ErrorKind::Invalid) << c.what;
    // Compares the start of the message, since the size refusal goes on after the figure.
    EXPECT_EQ(bytes.error().message().substr(0, std::string_view(c.refusal).size()), c.refusal) << c.what;
  }
}

}  // namespace
}  // namespace wenlo
