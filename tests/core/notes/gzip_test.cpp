#include "core/notes/gzip.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <limits>
#include <memory>
#include <thread>

#include "core/notes/gzip_fixture.hpp"

namespace wenlo {
namespace {

using wenlo::testing::gzip;

TEST(Gunzip, InflatesUpToTheCeilingAndNoFurther) {
  const std::string data(200'000, 'x');
  const std::string packed = gzip(data);
  struct Case {
    std::size_t max_output;
    bool ok;
  };
  const Case cases[] = {{200'000, true}, {1'000'000, true}, {199'999, false}, {0, false}};
  for (const auto& c : cases) {
    const auto got = gunzip(packed, c.max_output);
    if (c.ok) {
      EXPECT_EQ(got.value(), data);
    } else {
      EXPECT_EQ(got.error(), GunzipFailure::TooLarge) << c.max_output;
    }
  }
  EXPECT_EQ(gunzip(gzip(""), 0).value(), "");
}

// With the largest cap, "one byte more" must not wrap round to no room,
// which would spin for ever; the watchdog turns such a hang into a failure.
TEST(Gunzip, TakesTheLargestCap) {
  auto finished = std::make_shared<std::promise<std::expected<std::string, GunzipFailure>>>();
  auto result = finished->get_future();
  std::thread([finished, packed = gzip("small note")] {
    finished->set_value(gunzip(packed, std::numeric_limits<std::size_t>::max()));
  }).detach();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "gunzip did not finish";
  EXPECT_EQ(result.get().value(), "small note");
}

TEST(Gunzip, ReportsDamagedData) {
  const std::string packed = gzip("{\"note\": {\"content\": \"Hello there\"}}");
  std::string bad_check = packed;
  bad_check[bad_check.size() - 6] ^= 0x55;  // inside the CRC-32 of the trailer
  std::string bad_method = packed;
  bad_method[2] = 0x07;
  const std::string damaged[] = {
      packed.substr(0, packed.size() - 1),  // trailer cut short
      packed.substr(0, 10),                 // header only
      "\x1F\x8B",                           //
      bad_check,
      bad_method,
      "plain text",
  };
  for (const auto& data : damaged) EXPECT_EQ(gunzip(data, 1 << 20).error(), GunzipFailure::Damaged);
  // Bytes after the first member are not looked at.
  EXPECT_EQ(gunzip(packed + "trailing", 1 << 20).value(), "{\"note\": {\"content\": \"Hello there\"}}");
}

}  // namespace
}  // namespace wenlo
