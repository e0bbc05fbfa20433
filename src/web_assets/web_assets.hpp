// The built front-end, embedded: every page, script, style sheet and map
// under its URL path, compressed with Brotli, and the page-side bridges that
// a host injects. The table is generated from web/ when the programs build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace wenlo::web {

struct Asset {
  std::string_view key;           // "/index.html", "/assets/main-XXXXXXXX.js"
  std::string_view content_type;  // from the file's extension
  std::span<const std::uint8_t> brotli;
  std::size_t size;               // bytes once expanded
  std::string_view integrity;     // scripts: "sha256-<base64>" of the expanded file; else empty
};

// A host's page side of window.__WENLO_SHELL__, injected before page scripts.
struct Bridge {
  std::string_view name;
  std::string_view script;
};

// Pages reach nothing but their own origin, so the policy is the same for
// every page, in every program and the test host alike.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
    "font-src 'self' data:; connect-src 'self'; object-src 'none'; base-uri 'self'; form-action 'none'; "
    "frame-ancestors 'none'";

std::span<const Asset> asset_table();
std::span<const Bridge> bridge_table();

// Exact lookup by URL path; null when there is no such file.
const Asset* find_asset(std::string_view key);
// Empty when no bridge has the name.
std::string_view bridge_script(std::string_view name);

// The file's bytes; none when the compressed bytes do not expand to the
// recorded size (a broken build).
std::optional<std::string> expand(const Asset& asset);

}  // namespace wenlo::web
