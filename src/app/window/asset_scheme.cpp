#include "window/asset_scheme.hpp"

#include <string>

#include "app/page_rules.hpp"
#include "web_assets/web_assets.hpp"

namespace wenlo::app {

namespace {

void fail_request(WebKitURISchemeRequest* request, GIOErrorEnum code, const char* message) {
  GError* error = g_error_new_literal(G_IO_ERROR, code, message);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve_asset(WebKitURISchemeRequest* request, gpointer) {
  std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  if (!is_app_page(uri)) return fail_request(request, G_IO_ERROR_NOT_FOUND, "Only wenlo://app/ is served.");
  std::string key = webkit_uri_scheme_request_get_path(request);
  if (key.empty() || key == "/") key = "/index.html";
  const web::Asset* asset = web::find_asset(key);
  if (!asset) return fail_request(request, G_IO_ERROR_NOT_FOUND, "Not found.");
  auto bytes = web::expand(*asset);
  if (!bytes) return fail_request(request, G_IO_ERROR_FAILED, "A built file is broken.");

  auto* text = new std::string(std::move(*bytes));
  GBytes* body = g_bytes_new_with_free_func(text->data(), text->size(),
                                            [](gpointer held) { delete static_cast<std::string*>(held); }, text);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  // WebKit wants the bare media type here; a charset parameter makes it
  // unknown, and then no style sheet or script passes the nosniff check.
  std::string_view type = asset->content_type.substr(0, asset->content_type.find(';'));
  webkit_uri_scheme_response_set_content_type(response, std::string(type).c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", std::string(web::kContentSecurityPolicy).c_str());
  // With headers given, WebKit reads the type from them, not from the setter above.
  soup_message_headers_append(headers, "Content-Type", std::string(asset->content_type).c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(body);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, kAppScheme, serve_asset, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
}

}  // namespace wenlo::app
