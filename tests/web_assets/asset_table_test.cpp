// The embedded front-end as the programs will serve it: every file expands to
// what was built, the pages name only files that are there, and the scripts'
// integrity texts match their bytes.
#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "core/util/base64.hpp"
#include "web_assets/web_assets.hpp"

namespace wenlo::web {
namespace {

// Builds the text of an HTML integrity attribute: the hash's name, a dash and the base64 of the
// raw digest bytes, not of their hexadecimal form.
std::string integrity_of(std::string_view bytes) {
  std::uint8_t digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return "sha256-" + base64_encode(std::span<const std::uint8_t>(digest, sizeof digest));
}

TEST(AssetTable, EveryFileExpandsToItsRecordedSizeAndKeysAreUnique) {
  std::set<std::string_view> keys;
  // An empty table would let the loop pass without checking anything.
  ASSERT_FALSE(asset_table().empty());
  for (const Asset& asset : asset_table()) {
    SCOPED_TRACE(std::string(asset.key));
    // The insertion reports false for a key that is already in the set, which is how a duplicate
    // shows.
    EXPECT_TRUE(keys.insert(asset.key).second);
    EXPECT_TRUE(asset.key.starts_with("/"));
    EXPECT_FALSE(asset.content_type.empty());
    auto bytes = expand(asset);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->size(), asset.size);
    // Scripts alone carry an integrity text; other files must leave it empty.
    if (asset.key.ends_with(".js")) EXPECT_EQ(asset.integrity, integrity_of(*bytes));
    else EXPECT_TRUE(asset.integrity.empty());
  }
}

// "/assets/<name>-<eight capitals or digits>.<ext>"
bool content_hashed(std::string_view key) {
  if (!key.starts_with("/assets/")) return false;
  auto dot = key.rfind('.');
  // The search runs backwards from the dot, so dashes in the name do no harm. In
  // "/assets/main-AB12CD34.js" the dash is at 12 and the dot at 21, and the difference of 9 is the
  // dash plus eight characters.
  auto dash = key.rfind('-', dot);
  if (dot == std::string_view::npos || dash == std::string_view::npos || dot - dash != 9) return false;
  auto hash = key.substr(dash + 1, 8);
  return std::ranges::all_of(hash, [](char c) { return std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)); });
}

// The value of `name="..."` in a tag, empty when absent.
std::string_view attribute(std::string_view tag, std::string_view name) {
  // The leading space keeps "src" from matching the end of a longer name such as "data-src".
  std::string needle = " " + std::string(name) + "=\"";
  auto at = tag.find(needle);
  if (at == std::string_view::npos) return {};
  auto start = at + needle.size();
  // The result is a view into the tag's text, so the page must outlive it.
  return tag.substr(start, tag.find('"', start) - start);
}

TEST(AssetTable, ScriptsAndStyleSheetsAreContentHashedWithSourceMaps) {
  int bundles = 0;
  for (const Asset& asset : asset_table()) {
    std::string key(asset.key);
    // Source maps end in ".map" and are passed over here, so no map is asked for a map of its own.
    if (!key.ends_with(".js") && !key.ends_with(".css")) continue;
    ++bundles;
    EXPECT_TRUE(content_hashed(key)) << key;
    EXPECT_NE(find_asset(key + ".map"), nullptr) << key << " has no source map";
  }
  // Guards against a filter that matches nothing, which would leave the loop without checks.
  EXPECT_GE(bundles, 4);
}

TEST(AssetTable, TheMainPageNamesOnlyEmbeddedFilesWithTheirIntegrity) {
  const Asset* page = find_asset("/index.html");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->content_type, "text/html; charset=utf-8");
  std::string html = *expand(*page);
  EXPECT_NE(html.find("<title>Wenlo</title>"), std::string::npos);
  EXPECT_NE(html.find(R"(<div id="app"></div>)"), std::string::npos);

  int scripts = 0, styles = 0;
  std::string_view rest = html;
  // Each round cuts the text down to the tag's closing bracket, so the next search finds the
  // following tag. A closing tag begins with "</" and is not counted as a second script.
  for (auto open = rest.find('<'); open != std::string_view::npos; open = rest.find('<')) {
    auto close = rest.find('>', open);
    std::string_view tag = rest.substr(open, close - open);
    rest.remove_prefix(close);
    if (tag.starts_with("<script")) {
      ++scripts;
      // A script without a src yields an empty key. Keys begin with a slash, so nothing is found
      // and inline scripts fail here.
      const Asset* named = find_asset(attribute(tag, "src"));
      ASSERT_NE(named, nullptr) << tag;
      EXPECT_EQ(attribute(tag, "integrity"), named->integrity);
    } else if (tag.starts_with("<link")) {
      ++styles;
      EXPECT_NE(find_asset(attribute(tag, "href")), nullptr) << tag;
    }
  }
  EXPECT_EQ(scripts, 2);  // the pre-paint theme script and the main script
  EXPECT_EQ(styles, 3);   // two style sheets and the icon
}

TEST(AssetTable, TheStickyPageAndTheIconSetAreThere) {
  const Asset* sticky = find_asset("/sticky.html");
  ASSERT_NE(sticky, nullptr);
  std::string html = *expand(*sticky);
  for (const char* part : {"<title>Wenlo Sticky</title>", R"(<body class="sticky-mode">)", R"(<div id="sticky"></div>)"})
    EXPECT_NE(html.find(part), std::string::npos) << part;
  struct Icon {
    const char* key;
    std::uint32_t size;
  } icons[] = {{"/icons/32x32.png", 32}, {"/icons/128x128.png", 128}};
  for (const Icon& icon : icons) {
    const Asset* found = find_asset(icon.key);
    ASSERT_NE(found, nullptr) << icon.key;
    EXPECT_EQ(found->content_type, "image/png");
    std::string png = *expand(*found);
    // A PNG starts with an 8-byte signature, then 4 bytes of length and 4 of chunk type. The width
    // follows at 16 and the height at 20, so 24 bytes cover both.
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    auto be32 = [&](std::size_t at) {
      std::uint32_t v = 0;
      // The most significant byte comes first: 0, 0, 0, 32 gives 32. The cast keeps bytes from 128
      // upwards from turning negative where char is signed.
      for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<std::uint8_t>(png[at + i]);
      return v;
    };
    EXPECT_EQ(be32(16), icon.size) << "width";
    EXPECT_EQ(be32(20), icon.size) << "height";
  }
}

// A shortened name, a missing leading slash and other letter case must all miss.
TEST(AssetTable, LookupsAreExactAndTheTestHostBridgeIsThere) {
  EXPECT_EQ(find_asset("/index.htm"), nullptr);
  EXPECT_EQ(find_asset("index.html"), nullptr);
  EXPECT_EQ(find_asset("/INDEX.HTML"), nullptr);
  EXPECT_NE(bridge_script("webhost-bridge").find("__WENLO_SHELL__"), std::string_view::npos);
  // An unknown bridge name yields an empty text, not an error.
  EXPECT_TRUE(bridge_script("nothing").empty());
}

TEST(AssetTable, ABrokenEntryDoesNotExpand) {
  const Asset& real = asset_table().front();
  Asset truncated = real;
  // Half of the compressed stream cannot be decoded to its end. Only the copy's view is shortened;
  // the table's entry stays whole.
  truncated.brotli = real.brotli.first(real.brotli.size() / 2);
  EXPECT_FALSE(expand(truncated).has_value());
  Asset wrong_size = real;
  // The data is intact here and the recorded size is one too many, so expand has to compare the
  // two.
  wrong_size.size = real.size + 1;
  EXPECT_FALSE(expand(wrong_size).has_value());
}

}  // namespace
}  // namespace wenlo::web
