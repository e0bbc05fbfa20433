/*
 * Checks the two texts an error can give: a display line and a fuller diagnostic. A table covers
 * the display wording of each kind it lists, and a separate test shows that the id of a not-found
 * error reaches the diagnostic but not the display.
 */
#include "core/base/core_error.hpp"

#include <gtest/gtest.h>

namespace wenlo {
namespace {

TEST(CoreError, DisplayTexts) {
  struct Case {
    CoreError error;
    std::string display;
  };
  // Invalid and conflict errors display the same bare message, so only their kind tells them
  // apart. The database code 19 is left out of the text, and a serialization error without a
  // position loses its whole "at line" tail.
  const Case cases[] = {
      {not_found_error("column", "3f2a"), "column not found"},
      {invalid_error("A task needs a title."), "A task needs a title."},
      {conflict_error("A task needs a title."), "A task needs a title."},
      {CoreError::forbidden(""), "not permitted: "},
      {CoreError::forbidden("only owners"), "not permitted: only owners"},
      {CoreError::db({19, "UNIQUE constraint failed: teams.key"}), "database error: UNIQUE constraint failed: teams.key"},
      {CoreError::serialization({"missing field `id`", 1, 2}), "serialization error: missing field `id` at line 1 column 2"},
      {CoreError::serialization({"missing field `id`", {}, {}}), "serialization error: missing field `id`"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.display(), c.display);
}

TEST(CoreError, NotFoundKeepsIdOutOfDisplayButCarriesIt) {
  auto e = not_found_error("task", "secret-id");
  EXPECT_EQ(e.kind(), ErrorKind::NotFound);
  EXPECT_EQ(e.id(), "secret-id");
  EXPECT_EQ(e.display().find("secret-id"), std::string::npos);
  EXPECT_EQ(e.diagnostic(), "NotFound { entity: \"task\", id: \"secret-id\" }");
}

}  // namespace
}  // namespace wenlo
