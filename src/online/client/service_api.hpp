// One exchange with the service's JSON API: the request (the session's
// bearer, a JSON body in the endpoint's order) and the mapping of every
// answer to a value or an AppError.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <string>

#include "core/json/value_tree.hpp"
#include "core/messages/service.hpp"
#include "online/client/app_error.hpp"
#include "online/client/sync_engine.hpp"

namespace wenlo::online {

// Sends through the engine's client; a transport failure is Offline with
// the client's description.
boost::asio::awaitable<AppResult<HttpResponse>> send_request(SyncEngine& engine, Method method, const std::string& url,
                                                             const std::string& bearer,
                                                             const std::optional<json::Value>& body);
// For requests without an authorization header: a temporary in a co_await
// expression is not safe with g++ 12, so callers name every argument.
inline const std::string kNoBearer;

// A status of 200 to 299.
inline bool answered_ok(unsigned status) { return status >= 200 && status <= 299; }

// A member of an answer's object that is a JSON text; none otherwise.
const std::string* text_member(const json::Value& value, const char* key);

// 2xx: the body as JSON (Internal when it is not); otherwise a ServerError
// body decides: "unauthorized" is SignedOut, any other code Invalid with
// the service's message; no ServerError is Internal "server returned …".
AppResult<json::Value> read_answer(const HttpResponse& response);
AppResult<SessionResponse> read_session_answer(const HttpResponse& response);

}  // namespace wenlo::online
