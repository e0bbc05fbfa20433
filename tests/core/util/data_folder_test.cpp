/*
 * Checks which data folder is chosen from the environment, how it is created and when a warning is
 * given. The choice is tested with a lookup function over a map, so the real environment plays no
 * part. Modes are tested on real folders under a temporary one, with a known umask.
 */
#include "core/util/data_folder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <string>

namespace wenlo {
namespace {

namespace fs = std::filesystem;

struct FolderCase {
  const char* name;
  std::map<std::string, std::string> env;
  const char* expected;
};

TEST(DataFolder, FirstNamedFolderWins) {
  const FolderCase cases[] = {
      {"data home", {{"XDG_DATA_HOME", "/d"}, {"HOME", "/h"}}, "/d/Wenlo"},
      {"home when data home unset", {{"HOME", "/h"}}, "/h/.local/share/Wenlo"},
      {"empty data home counts as unset", {{"XDG_DATA_HOME", ""}, {"HOME", "/h"}}, "/h/.local/share/Wenlo"},
      {"relative data home is ignored", {{"XDG_DATA_HOME", "d"}, {"HOME", "/h"}}, "/h/.local/share/Wenlo"},
      {"dot data home is ignored", {{"XDG_DATA_HOME", "./d"}, {"HOME", "/h"}}, "/h/.local/share/Wenlo"},
      {"current folder last", {}, "./Wenlo"},
      {"empty home counts as unset", {{"HOME", ""}}, "./Wenlo"},
  };
  for (const auto& c : cases) {
    // Answers as getenv does: null for an unset name, an empty string for one set to nothing. The
    // pointer stays valid because the map outlives the call.
    auto env = [&](const char* name) -> const char* {
      auto found = c.env.find(name);
      return found == c.env.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(data_folder(env), fs::path(c.expected)) << c.name;
  }
}

class DataFolderModes : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so it needs a string it can change.
    std::string pattern = (fs::temp_directory_path() / "wenlo-data-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    // With 022 a plain 0777 creation would give 0755, so a mode of 0700 cannot come from the mask.
    // The umask belongs to the whole process, hence the old one is kept for TearDown.
    mask_ = ::umask(022);
  }
  void TearDown() override {
    ::umask(mask_);
    fs::remove_all(dir_);
  }
  // Drops the file type but keeps the setuid, setgid and sticky bits, so an unexpected one shows.
  static unsigned mode_of(const fs::path& at) {
    struct stat st {};
    ::stat(at.c_str(), &st);
    return st.st_mode & 07777;
  }
  fs::path dir_;
  mode_t mask_ = 0;
};

// Whatever the umask, a folder made for the data is the user's alone, its
// missing parents too; one that is there keeps its mode, with a warning
// when other users can reach it.
TEST_F(DataFolderModes, MadePrivateKeptAsFound) {
  const auto made = dir_ / "share" / "Wenlo";
  ASSERT_TRUE(make_data_folder(made));
  EXPECT_EQ(mode_of(made), 0700u);
  EXPECT_EQ(mode_of(dir_ / "share"), 0700u);
  EXPECT_EQ(data_folder_warning(made), std::nullopt);

  const auto open = dir_ / "open";
  fs::create_directory(open);
  ::chmod(open.c_str(), 0755);
  ASSERT_TRUE(make_data_folder(open));
  EXPECT_EQ(mode_of(open), 0755u);
  EXPECT_EQ(data_folder_warning(open),
            "Other users of this computer can read Wenlo's data folder " + open.string() +
                "; chmod 700 it to keep your tasks private.");

  // A regular file as the parent makes creation fail for every user, root included.
  std::ofstream(dir_ / "file") << "x";
  EXPECT_FALSE(make_data_folder(dir_ / "file" / "Wenlo"));
}

}  // namespace
}  // namespace wenlo
