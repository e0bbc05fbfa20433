/*
 * Checks app_asset, which turns a page address and its path into a reply with status, media type,
 * headers and body. The embedded asset table serves as the reference for scripts and style sheets,
 * while pages and refusals use fixed cases.
 */
#include "app/app_asset.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "web_assets/web_assets.hpp"

namespace wenlo::app {
namespace {

// The first header of that name, or empty text when there is none, so a check for empty also
// passes for a missing header.
std::string header(const AssetReply& reply, std::string_view name) {
  auto found = std::ranges::find(reply.headers, name, [](auto& h) { return std::string_view(h.first); });
  return found == reply.headers.end() ? "" : found->second;
}

TEST(AppAsset, PagesAndFilesCarryThePolicyAndTheirType) {
  struct Case {
    const char* uri;
    std::string path;
    const char* media_type;
  } cases[] = {
      {"wenlo://app/index.html", "/index.html", "text/html"},
      {"wenlo://app/", "/", "text/html"},
      {"wenlo://app/index.html?window=main", "/index.html", "text/html"},
  };
  // In the last case the query stands only in the address; the path comes without it, and the page
  // is still found.
  for (const auto& c : cases) {
    AssetReply reply = app_asset(c.uri, c.path);
    EXPECT_EQ(reply.status, 200) << c.uri;
    EXPECT_EQ(reply.media_type, c.media_type) << c.uri;
    EXPECT_EQ(header(reply, "Content-Security-Policy"), web::kContentSecurityPolicy) << c.uri;
    EXPECT_EQ(header(reply, "X-Content-Type-Options"), "nosniff");
    EXPECT_NE(reply.body.find("<html"), std::string::npos);
  }
}

TEST(AppAsset, EveryScriptAndStyleSheetHasABareMediaType) {
  // A charset parameter in the bare type makes WebKit refuse the file.
  for (const web::Asset& asset : web::asset_table()) {
    if (!asset.key.ends_with(".js") && !asset.key.ends_with(".css")) continue;
    AssetReply reply = app_asset("wenlo://app" + std::string(asset.key), asset.key);
    // ASSERT ends the whole test at the first file not served, as the checks after it would say
    // nothing useful.
    ASSERT_EQ(reply.status, 200) << asset.key;
    EXPECT_EQ(reply.media_type, asset.key.ends_with(".js") ? "text/javascript" : "text/css") << asset.key;
    EXPECT_EQ(header(reply, "Content-Type"), asset.content_type);
    // The recorded size is that of the expanded file, so a body still compressed would fail here.
    EXPECT_EQ(reply.body.size(), asset.size);
  }
}

// The last two cases ask for a path that exists, so the refusal must come from the host in the
// address; "app.example" also catches a check that merely compares the beginning with "app".
TEST(AppAsset, AnythingElseIsNotFound) {
  struct Case {
    const char* uri;
    const char* path;
  } cases[] = {
      {"wenlo://app/missing.js", "/missing.js"},
      {"wenlo://app/assets/", "/assets/"},
      {"wenlo://other/index.html", "/index.html"},
      {"wenlo://app.example/index.html", "/index.html"},
  };
  for (const auto& c : cases) {
    AssetReply reply = app_asset(c.uri, c.path);
    EXPECT_EQ(reply.status, 404) << c.uri;
    EXPECT_TRUE(header(reply, "Content-Security-Policy").empty());
  }
}

}  // namespace
}  // namespace wenlo::app
