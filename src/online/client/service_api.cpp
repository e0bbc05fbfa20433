/*
 * Keeps two kinds of failure apart: send_request fails only when no answer came, as Offline, and
 * returns an answer of any status as a value. The two readers then check the status, hand anything
 * outside 200 to 299 to refusal, and decode the rest. A caller that wants its own words for a
 * refusal reads the status itself instead.
 */
#include "online/client/service_api.hpp"

#include "core/json/text.hpp"
#include "core/json/value_tree.hpp"

namespace wenlo::online {

namespace asio = boost::asio;

asio::awaitable<AppResult<HttpResponse>> send_request(SyncEngine& engine, Method method, const std::string& url,
                                                      const std::string& bearer, const std::optional<json::Value>& body) {
  HttpRequest request{method, url, bearer, std::nullopt};
  if (body) request.json_body = json::write(*body);
  auto answer = co_await engine.client().send(request);
  if (!answer) co_return app_fail(AppError::offline(std::move(answer.error())));
  co_return std::move(*answer);
}

namespace {

// The message of an "unauthorized" answer is dropped, since SignedOut brings its own sentence; the
// message of any other code reaches the user word for word.
AppError refusal(const HttpResponse& response) {
  auto error = json::from_text<ServerError>(response.body);
  if (!error) return AppError::internal("server returned " + status_line_text(response.status));
  if (error->code == "unauthorized") return AppError::signed_out();
  return AppError::invalid(std::move(error->message));
}

}  // namespace

// The pointer leads into value, so it holds only while that value lives unchanged.
const std::string* text_member(const json::Value& value, const char* key) {
  if (!value.is_object()) return nullptr;
  auto it = value.find(key);
  return it != value.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

AppResult<json::Value> read_answer(const HttpResponse& response) {
  if (!answered_ok(response.status)) return app_fail(refusal(response));
  auto value = json::parse(response.body);
  // The decoder's words may quote the body; the detail keeps its position only.
  if (!value) return app_fail(AppError::internal(redact_string_contents(value.error().text())));
  return std::move(*value);
}

AppResult<SessionResponse> read_session_answer(const HttpResponse& response) {
  if (!answered_ok(response.status)) return app_fail(refusal(response));
  auto session = read_session_response(std::string_view(response.body));
  if (!session) return app_fail(AppError::internal(session.error().text()));
  return std::move(*session);
}

}  // namespace wenlo::online
