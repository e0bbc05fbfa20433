/*
 * Checks how note files are recognised by path, titled, read and turned into plain text.
 * `read_note_file` takes JSON either bare or gzip-compressed, so each good case is read in both
 * forms and must give the same `NoteFile`. Bad input of every tested kind ends in one `Invalid`
 * error with one message. `collect_object_texts` is also tested alone, for its order and for very
 * deep nesting.
 */
#include "core/notes/note_file.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"
#include "core/notes/gzip_fixture.hpp"

namespace wenlo {
namespace {

using wenlo::testing::gzip;

TEST(IsNoteFile, LooksAtTheTextAfterTheLastDot) {
  struct Case {
    std::string_view path;
    bool note;
  };
  // Case does not matter. A path without a dot is taken whole, which is why a bare `plm` counts as
  // a note while `plan` does not.
  const Case cases[] = {
      {"Plan.PLM", true}, {"plan.plm", true}, {"C:\\Notes\\a.PlM", true}, {"plm", true},
      {"plan.plm.txt", false}, {"plan", false}, {"plan.", false}, {"plan.plmx", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_note_file(c.path), c.note) << c.path;
}

TEST(NoteTitleFromPath, TakesTheFileNameWithoutItsEndings) {
  struct Case {
    std::string_view path;
    std::string_view title;
  };
  // Both kinds of slash end a folder name. `Plan.plm.PLM` has no `.plm` at its end in the first
  // pass and loses `.PLM` in the second, so `Plan.plm` is left. Mixed case such as `.Plm` stays in
  // the title, though `is_note_file` accepts it.
  const Case cases[] = {
      {"C:\\Notes\\Plan.plm", "Plan"},
      {"/a/b/x.PLM", "x"},
      {"Plan.plm.plm", "Plan"},
      {"Plan.PLM.plm", "Plan"},  // ".plm" endings go first, then ".PLM" ones
      {"Plan.plm.PLM", "Plan.plm"},
      {"Plan.Plm", "Plan.Plm"},
      {"/notes/.plm", ""},
      {"dir/", ""},
      {"Plan", "Plan"},
  };
  for (const auto& c : cases) EXPECT_EQ(note_title_from_path(c.path), c.title) << c.path;
}

TEST(ReadNoteFile, ReadsTitleTextAndCanvasObjects) {
  const std::string full = R"({
    "activeNoteTitle": "  Groceries \u00A0",
    "note": {
      "content": "<p>Hi</p>",
      "objects": [
        {"text": "<b>Buy</b> milk", "x": 3},
        {"children": [{"label": "Later"}]}
      ]
    }
  })";
  struct Case {
    std::string name;
    std::string json;
    NoteFile note;
  };
  // A part of the wrong type is treated as absent and does not fail the read. The count is the
  // length of the `objects` array, so a plain string or an object without text still adds one:
  // three entries give a single text, `a`.
  const Case cases[] = {
      {"full note", full, {"Groceries", "Hi\nBuy milk\nLater", 2}},
      {"array root", "[1, 2]", {"", "", 0}},
      {"string root", "\"note\"", {"", "", 0}},
      {"empty object", "{}", {"", "", 0}},
      {"title not a string", R"({"activeNoteTitle": 5, "note": {"content": "x"}})", {"", "x", 0}},
      {"note not an object", R"({"activeNoteTitle": "T", "note": [{"content": "x"}]})", {"T", "", 0}},
      {"content not a string", R"({"note": {"content": ["x"], "objects": [{"content": "y"}]}})", {"", "y", 1}},
      {"objects not an array", R"({"note": {"content": "x", "objects": {"text": "y"}}})", {"", "x", 0}},
      {"no content, object texts only", R"({"note": {"objects": [{"text": "a"}, "b", {"text": "<p></p>"}]}})",
       {"", "a", 3}},
      {"empty objects", R"({"note": {"content": "x", "objects": []}})", {"", "x", 0}},
  };
  for (const auto& c : cases) {
    const auto plain = read_note_file(c.json);
    // Stops the test on failure, because the next line dereferences the result.
    ASSERT_TRUE(plain) << c.name;
    EXPECT_EQ(*plain, c.note) << c.name;
    // The same JSON compressed reads the same.
    EXPECT_EQ(read_note_file(gzip(c.json)).value(), c.note) << c.name;
  }
}

TEST(ReadNoteFile, RefusesWhatIsNotANote) {
  const std::string note = R"({"note": {"content": "x"}})";
  std::string damaged = gzip(note);
  damaged.resize(damaged.size() / 2);
  const std::string refused[] = {
      "",
      "not json",
      note + " trailing",
      note + "{}",
      "{\"note\": {\"content\": \"\xFF\"}}",  // not UTF-8
      "\xEF\xBB\xBF" + note,                   // a byte-order mark is not JSON
      damaged,                                 // damaged gzip is read as it stands
      gzip("not json"),
      "\x1F\x8B",
  };
  // The cause is not passed on: damaged, empty and non-JSON input all give the same kind and
  // message.
  for (const auto& bytes : refused) {
    const auto got = read_note_file(bytes);
    ASSERT_FALSE(got) << bytes;
    EXPECT_EQ(got.error().kind(), ErrorKind::Invalid);
    EXPECT_EQ(got.error().message(), "That is not a Pellam note.");
  }
}

TEST(ReadNoteFile, RefusesANoteThatInflatesBeyondTheCeiling) {
  // A few hundred kilobytes that inflate past 64 MiB: read whole, this would
  // take as much memory as the data claims.
  std::string json = R"({"note": {"content": ")";
  // The JSON is valid, so size alone can refuse it: the spaces fill the ceiling and the 25 bytes
  // around them go past it.
  json.append(kMaxInflatedNoteBytes, ' ');
  json.append("\"}}");
  const auto got = read_note_file(gzip(json));
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "That is not a Pellam note.");
}

TEST(NoteFile, TravelsAsTitleTextAndCanvasObjects) {
  const NoteFile note{"Plan", "Hi\nBuy \"milk\"", 2};
  EXPECT_EQ(json::to_text(note), R"({"title":"Plan","text":"Hi\nBuy \"milk\"","canvasObjects":2})");
  EXPECT_EQ(json::from_text<NoteFile>(json::to_text(note)).value(), note);
}

TEST(CollectObjectTexts, WalksDepthFirstInFileOrder) {
  // Keys are followed in file order, so `z` comes before `a`; a map sorted by name would give
  // `third` first. A `text` that is a number is passed over, a `label` that is an object is walked
  // into, and blank text adds nothing.
  const auto value = nlohmann::ordered_json::parse(R"([
    {"z": {"label": "<i>first</i>"}, "content": "second", "text": 7, "a": [{"text": "third"}]},
    "ignored",
    {"Text": "not a text key", "label": {"content": "fourth"}},
    {"text": "  "}
  ])");
  // The entry already there must survive, because found texts are appended.
  std::vector<std::string> texts{"kept"};
  collect_object_texts(value, texts);
  EXPECT_EQ(texts, (std::vector<std::string>{"kept", "first", "second", "third", "fourth"}));

  // Nesting far deeper than a call stack could follow.
  nlohmann::ordered_json deep = {{"text", "bottom"}};
  // Each round wraps the value in one more array, moving it so the growing tree is not copied.
  for (int i = 0; i < 100'000; ++i) deep = nlohmann::ordered_json::array({std::move(deep)});
  texts.clear();
  collect_object_texts(deep, texts);
  EXPECT_EQ(texts, std::vector<std::string>{"bottom"});
}

}  // namespace
}  // namespace wenlo
