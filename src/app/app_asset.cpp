#include "app/app_asset.hpp"

#include "app/page_rules.hpp"
#include "web_assets/web_assets.hpp"

namespace wenlo::app {

AssetReply app_asset(std::string_view uri, std::string_view path) {
  if (!is_app_page(uri)) return {404, "text/plain", {}, "Only wenlo://app/ is served."};
  const web::Asset* asset = web::find_asset(path.empty() || path == "/" ? "/index.html" : path);
  if (!asset) return {404, "text/plain", {}, "Not found."};
  auto bytes = web::expand(*asset);
  if (!bytes) return {500, "text/plain", {}, "A built file is broken."};
  // With headers given, WebKit reads the type from them; its own setter
  // takes only the bare media type.
  return {200,
          std::string(asset->content_type.substr(0, asset->content_type.find(';'))),
          {{"Content-Type", std::string(asset->content_type)},
           {"Content-Security-Policy", std::string(web::kContentSecurityPolicy)},
           {"X-Content-Type-Options", "nosniff"}},
          std::move(*bytes)};
}

}  // namespace wenlo::app
