/*
 * Checks how a branch name is built from a person, an issue key, a number and a title. Slugify
 * turns text into lower-case words joined by hyphens, and issue_branch_name puts such slugs
 * together while limiting how much of the title is used.
 */
#include "core/git/branch_name.hpp"

#include <gtest/gtest.h>

#include "core/util/utf8.hpp"

namespace wenlo {
namespace {

TEST(Slugify, KeepsLowerCaseLettersAndDigitsWithSingleHyphens) {
  struct Case {
    std::string_view text, slug;
  };
  // A run of other characters becomes one hyphen, and none is left at either end, so text made of
  // nothing else gives an empty slug.
  const Case cases[] = {
      {"Fix the  Login-Page!", "fix-the-login-page"},
      {"ENG-142", "eng-142"},
      {"Zoë's café", "zoë-s-café"},
      {"  --!! ", ""},
      {"", ""},
      {"İx", "i̇x"},  // full lower-case mapping gives two characters
      {"Version ²", "version-²"},
  };
  for (const auto& c : cases) EXPECT_EQ(slugify(c.text), c.slug) << c.text;
}

TEST(IssueBranchName, FitsPrefixAndWholeTitleWordsInSixtyCharacters) {
  struct Case {
    std::string key;
    std::int64_t number;
    std::string title;
    std::optional<std::string> person;
    std::string name;
  };
  const std::string long_word(70, 'w');
  const std::string long_person(60, 'p');
  // The room for the title is 60 - 7 - 1 = 52 for "eng-142". Words of 40 and 11 letters take 40 +
  // 1 + 11 = 52 and fit; 40 and 12 need 53, so the second is dropped. A first word that is too
  // long is cut instead. An empty person or title slug also drops its separator.
  const Case cases[] = {
      {"ENG", 142, "Fix the login page", "Night Owl", "night-owl/eng-142-fix-the-login-page"},
      {"ENG", 142, "Fix the login page", std::nullopt, "eng-142-fix-the-login-page"},
      {"ENG", 142, "Fix the login page", "!!", "eng-142-fix-the-login-page"},
      {"ENG", 3, "???", "You", "you/eng-3"},
      // prefix 7 characters: room 52; the words stop before the one that does not fit
      {"ENG", 142, std::string(40, 'a') + " " + std::string(11, 'b') + " " + std::string(5, 'c'), std::nullopt,
       "eng-142-" + std::string(40, 'a') + "-" + std::string(11, 'b')},
      {"ENG", 142, std::string(40, 'a') + " " + std::string(12, 'b'), std::nullopt,
       "eng-142-" + std::string(40, 'a')},
      {"ENG", 142, long_word + " tail", std::nullopt, "eng-142-" + std::string(52, 'w')},
      {"ENG", 1, "title", long_person, long_person + "/eng-1"},
  };
  for (const auto& c : cases) {
    Issue issue;
    issue.number = c.number;
    issue.title = c.title;
    const auto name = issue_branch_name(issue, c.key, c.person);
    EXPECT_EQ(name, c.name) << c.title;
  }
  // A title of exactly the room is kept whole: 7 + 1 + 52 = 60.
  Issue exact;
  exact.number = 142;
  exact.title = std::string(52, 'x');
  EXPECT_EQ(code_point_count(issue_branch_name(exact, "ENG", std::nullopt)), 60u);
}

}  // namespace
}  // namespace wenlo
