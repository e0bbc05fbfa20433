/*
 * Checks how a README is cut to a size limit and how one is found in a folder. `readme_excerpt`
 * works on text alone; `read_folder_readme` tries a fixed list of names and returns a name, a text
 * and a problem, where a missing README is not a problem. The folder tests build real files, links
 * and a pipe in a temporary directory, and the last one joins both halves by reading an oversized
 * file.
 */
#include "core/readme/readme_excerpt.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "../store/temp_dir.hpp"

namespace wenlo {
namespace {

std::string with_note(std::string kept) { return kept + std::string(kReadmeCutNote); }

TEST(ReadmeExcerpt, CutsPastTheLimitAtALineBreakOrCharacterBoundary) {
  const std::size_t limit = kReadmeLimitBytes;
  const std::string at_limit(limit, 'a');
  EXPECT_EQ(readme_excerpt(at_limit), at_limit);
  EXPECT_EQ(readme_excerpt(""), "");

  // One byte more: cut at the last line break, which is dropped.
  const std::string lines = std::string(1000, 'a') + "\n" + std::string(limit - 1000, 'b');
  // The `b` part has no line break of its own, so the whole of it is dropped.
  EXPECT_EQ(readme_excerpt(lines), with_note(std::string(1000, 'a')));

  // No line break before the limit: cut at the limit.
  const std::string one_line(limit + 1, 'c');
  EXPECT_EQ(readme_excerpt(one_line), with_note(std::string(limit, 'c')));

  // "é" (two bytes) holding byte `limit`: the cut moves before it.
  const std::string split = std::string(limit - 1, 'd') + "é" + "tail";
  EXPECT_EQ(readme_excerpt(split), with_note(std::string(limit - 1, 'd')));

  // A line break after the limit does not count.
  const std::string late_break = std::string(limit + 4, 'e') + "\nmore";
  EXPECT_EQ(readme_excerpt(late_break), with_note(std::string(limit, 'e')));
}

class FolderReadmeTest : public ::testing::Test {
 protected:
  // The folder sits one level below the temporary directory.
  std::string folder() const { return dir_.file("project"); }
  std::string at(const std::string& name) const { return folder() + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const {
    // Makes parent folders as well, so a name like `docs/README` works.
    std::filesystem::create_directories(std::filesystem::path(at(name)).parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // any read.
    std::ofstream(at(name), std::ios::binary) << bytes;
  }
  // Needed by the pipe test, which calls `mkfifo` before anything has been written.
  void SetUp() override { std::filesystem::create_directories(folder()); }

  test::TempDir dir_;
};

TEST_F(FolderReadmeTest, TakesTheFirstCandidateThatIsAFile) {
  // Written before `README.md` to show that the order of candidate names decides, not the order of
  // creation.
  write("README.txt", "plain");
  write("README.md", "# Title");
  write("docs/README", "nested");
  const auto found = read_folder_readme(folder());
  EXPECT_EQ(found.name, "README.md");
  EXPECT_EQ(found.text, "# Title");
  EXPECT_EQ(found.problem, std::nullopt);
}

TEST_F(FolderReadmeTest, AnswersNothingOrAProblemWhenThereIsNoReadme) {
  write("docs/README.md", "nested only");
  auto none = read_folder_readme(folder());
  EXPECT_EQ(none.name, std::nullopt);
  EXPECT_EQ(none.problem, std::nullopt);

  write("notes.txt", "x");
  // A path to a plain file and a path to nothing get the same problem text.
  for (const auto& path : {at("notes.txt"), at("missing")}) {
    const auto gone = read_folder_readme(path);
    EXPECT_EQ(gone.name, std::nullopt);
    EXPECT_EQ(gone.text, "");
    EXPECT_EQ(gone.problem, path + " isn't there any more. It may have been moved, renamed, or be on a drive that "
                                   "isn't plugged in.");
  }

  // An empty README still counts as found: its name is set, unlike in the first case above.
  write("README.txt", "");
  const auto empty = read_folder_readme(folder());
  EXPECT_EQ(empty.name, "README.txt");
  EXPECT_EQ(empty.text, "");
  EXPECT_EQ(empty.problem, std::nullopt);
}

TEST_F(FolderReadmeTest, TheTwoSwitchesDecideOnUnreadableFilesAndLinks) {
  // A lone `\xe9` byte is Latin-1 for é and is not valid UTF-8.
  write("README.md", "caf\xe9 in Latin-1");
  write("elsewhere/secret.txt", "outside");
  std::filesystem::create_symlink(at("elsewhere/secret.txt"), at("README.txt"));
  write("README", "readable");

  // By default the first candidate is final: its name is returned along with the problem, and
  // later names are not tried.
  const auto desktop = read_folder_readme(folder());
  EXPECT_EQ(desktop.name, "README.md");
  EXPECT_EQ(desktop.text, "");
  EXPECT_EQ(desktop.problem, "README.md couldn't be read: stream did not contain valid UTF-8");

  // With `first_readable` the bad `README.md` is passed over, and following links makes the next
  // name count.
  const auto links = read_folder_readme(folder(), {.follow_links = true, .first_readable = true});
  EXPECT_EQ(links.name, "README.txt");
  EXPECT_EQ(links.text, "outside");

  // With links refused as well, the search moves on to the third name, and the files passed over
  // leave no problem behind.
  const auto strict = read_folder_readme(folder(), {.follow_links = false, .first_readable = true});
  EXPECT_EQ(strict.name, "README");
  EXPECT_EQ(strict.text, "readable");
  EXPECT_EQ(strict.problem, std::nullopt);
}

TEST_F(FolderReadmeTest, ReadsOnlyRegularFilesAndOnlyWhatTheExcerptNeeds) {
  ASSERT_EQ(::mkfifo(at("README.md").c_str(), 0600), 0);  // would block a plain read
  // Valid text up to the limit, then bytes that are never shown.
  write("README.txt", std::string(100, 'a') + "\n" + std::string(kReadmeLimitBytes, 'b') + "\xff\xfe");
  // The pipe has the first name in the order but is skipped. The two invalid bytes lie 101 bytes
  // past the limit, so they must not spoil the text before it.
  const auto found = read_folder_readme(folder());
  EXPECT_EQ(found.name, "README.txt");
  EXPECT_EQ(found.text, with_note(std::string(100, 'a')));
}

}  // namespace
}  // namespace wenlo
