/*
 * Sorts addresses with two independent checks: a prefix match for the app's own pages, and a
 * case-blind scheme match for those the desktop may open.
 */
#include "app/page_rules.hpp"

#include <array>
#include <cctype>

namespace wenlo::app {

namespace {

// The scheme, lowercased, when the address has a well-formed one.
std::string_view scheme_of(std::string_view uri, std::array<char, 8>& buffer) {
  auto colon = uri.find(':');
  // A scheme over eight letters would not fit the buffer. The result points into that buffer,
  // which must outlive it.
  if (colon == std::string_view::npos || colon == 0 || colon > buffer.size()) return {};
  for (std::size_t i = 0; i < colon; ++i) {
    auto c = static_cast<unsigned char>(uri[i]);
    if (!std::isalpha(c)) return {};
    buffer[i] = static_cast<char>(std::tolower(c));
  }
  return {buffer.data(), colon};
}

}  // namespace

bool is_app_page(std::string_view uri) { return uri.starts_with(kAppOrigin); }

bool opens_with_desktop(std::string_view uri) {
  static constexpr std::string_view kDesktopSchemes[] = {"http", "https", "mailto"};
  std::array<char, 8> buffer{};
  std::string_view scheme = scheme_of(uri, buffer);
  // A bare "mailto:" is refused: its 7 characters are just the scheme's 6 and the colon.
  if (scheme.empty() || uri.size() == scheme.size() + 1) return false;
  for (auto known : kDesktopSchemes)
    if (scheme == known) return true;
  return false;
}

}  // namespace wenlo::app
