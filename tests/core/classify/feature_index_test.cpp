/*
 * Checks the lookup from a feature name to its position in a list of names. The index is built
 * from the list, and the same list is passed again to each find().
 */
#include "core/classify/feature_index.hpp"

#include <gtest/gtest.h>

namespace wenlo {
namespace {

TEST(FeatureIndex, FindsEveryNameAndNothingElse) {
  // Enough names, of many lengths, for probes to collide and wrap around.
  std::vector<std::string> names;
  // Each name ends in its own number, which keeps all 5000 distinct, while i % 23 varies the
  // length: 25 gives "w:xx25".
  for (int i = 0; i < 5000; ++i) names.push_back("w:" + std::string(static_cast<std::size_t>(i % 23), 'x') + std::to_string(i));
  const FeatureIndex index(names);
  for (std::uint32_t i = 0; i < names.size(); ++i) ASSERT_EQ(index.find(names[i], names), i) << names[i];
  for (std::string_view absent : {"", "w:", "w:5000", "x", "w:x0 "}) EXPECT_EQ(index.find(absent, names), std::nullopt);
}

TEST(FeatureIndex, GivesARepeatedNameItsLastPosition) {
  const std::vector<std::string> names = {"w:a", "w:b", "w:a", "w:c", "w:a"};
  const FeatureIndex index(names);
  EXPECT_EQ(index.find("w:a", names), 4u);
  EXPECT_EQ(index.find("w:b", names), 1u);
  // A default-made index and one built from an empty list both answer "not found" for any name.
  EXPECT_EQ(FeatureIndex().find("w:a", names), std::nullopt);
  const std::vector<std::string> none;
  EXPECT_EQ(FeatureIndex(none).find("w:a", none), std::nullopt);
}

}  // namespace
}  // namespace wenlo
