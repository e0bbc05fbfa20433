/*
 * Checks how app_data_dir picks its folder: XDG_DATA_HOME, then .local/share under HOME, then the
 * current folder, each with Wenlo added. Each row hands over its own map as the environment,
 * through a lookup function.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/data_folder.hpp"

namespace wenlo::app {
namespace {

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
      {"current folder last", {}, "./Wenlo"},
      {"empty home counts as unset", {{"HOME", ""}}, "./Wenlo"},
  };
  for (const auto& c : cases) {
    // Answers like getenv: null for a missing name, but a pointer to an empty string for one set
    // empty. The text belongs to the row.
    auto env = [&](const char* name) -> const char* {
      auto found = c.env.find(name);
      return found == c.env.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(app_data_dir(env), std::filesystem::path(c.expected)) << c.name;
  }
}

}  // namespace
}  // namespace wenlo::app
