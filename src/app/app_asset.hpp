// What a window's request for wenlo://app/<path> is answered with.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wenlo::app {

struct AssetReply {
  int status = 200;
  std::string media_type;  // bare, without parameters
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// The embedded file at `path` ("/" is the main page), with the policy and
// its content type in the headers; 404 for any other address or file, 500
// for a file that does not expand.
AssetReply app_asset(std::string_view uri, std::string_view path);

}  // namespace wenlo::app
