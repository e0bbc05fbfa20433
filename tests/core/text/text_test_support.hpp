// Shared by the text-document tests: fixtures written by the reference
// implementation (tests/interop/make_fixtures.mjs) and byte helpers.
#pragma once

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "core/text/text_document.hpp"
#include "core/util/base64.hpp"

namespace wenlo::text_test {

inline nlohmann::json fixture(const std::string& name) {
  std::ifstream in(std::string(WENLO_TEST_DATA) + "/text/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return nlohmann::json::parse(text.str());
}

inline TextBytes from_base64(const std::string& text) { return text == "-" ? TextBytes{} : base64_decode(text).value(); }

inline TextBytes from_hex(std::string_view hex) {
  TextBytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

}  // namespace wenlo::text_test
