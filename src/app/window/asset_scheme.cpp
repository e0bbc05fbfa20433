/*
 * Answers requests for the app scheme from the embedded assets. Registration hooks serve_asset
 * into the web context; each request then becomes either a GError or a streamed response with the
 * reply's own type and headers.
 */
#include "window/asset_scheme.hpp"

#include <string>

#include "app/app_asset.hpp"

namespace wenlo::app {

namespace {

void serve_asset(WebKitURISchemeRequest* request, gpointer) {
  // On the heap because the response body points into it without copying; it must live as long as
  // WebKit reads the stream.
  auto* reply = new AssetReply(app_asset(webkit_uri_scheme_request_get_uri(request),
                                         webkit_uri_scheme_request_get_path(request)));
  if (reply->status != 200) {
    GError* error = g_error_new_literal(G_IO_ERROR, reply->status == 404 ? G_IO_ERROR_NOT_FOUND : G_IO_ERROR_FAILED,
                                        reply->body.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    // No GBytes has taken the reply over on this path, so it is deleted by hand.
    delete reply;
    return;
  }
  // From here the reply is freed with the last reference to the bytes. The one held until the end
  // of this function keeps its type and headers readable below.
  GBytes* body = g_bytes_new_with_free_func(reply->body.data(), reply->body.size(),
                                            [](gpointer held) { delete static_cast<AssetReply*>(held); }, reply);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_content_type(response, reply->media_type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : reply->headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  // The response takes ownership of the headers, so they are not freed here.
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
  // Lets pages make cross-origin requests to the scheme under the CORS rules.
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
}

}  // namespace wenlo::app
