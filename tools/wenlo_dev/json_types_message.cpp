/*
 * Lists the account, live and argument records that can be read by name, in the same kind of table
 * as the other groups. Records with secrets get their row from secret_type, which reads with the
 * record's own reader and passes the result through answer to a `shown` overload.
 */
#include <array>

#include "core/messages/args.hpp"
#include "core/messages/live.hpp"
#include "core/messages/service.hpp"
#include "wenlo_dev/json_types.hpp"

namespace wenlo_dev {

namespace {

// Records that carry secrets have no JSON writer; they are shown with each
// secret replaced by a marker.
constexpr std::string_view kHidden = "<redacted>";

// The members are written by hand, so a new one appears only when it is added here.
std::string shown(const wenlo::SessionResponse& s) {
  std::string out;
  wenlo::json::TextWriter w(out);
  w.begin_object();
  w.key("accessToken");
  w.string(kHidden);
  w.key("refreshToken");
  w.string(kHidden);
  w.key("sessionId");
  w.string(s.session_id);
  w.key("user");
  wenlo::json::Codec<wenlo::Account>::write(w, s.user);
  w.end_object();
  return out;
}

std::string shown(const wenlo::SignInArgs& a) {
  std::string out;
  wenlo::json::TextWriter w(out);
  w.begin_object();
  w.key("server");
  w.string(a.server);
  w.key("email");
  w.string(a.email);
  w.key("password");
  w.string(kHidden);
  w.key("register");
  w.boolean(a.register_account);
  w.end_object();
  return out;
}

// `shown` is picked by the record's type. An overload for a further record has to stand above this
// template, since lookup would not find one declared later in this namespace.
template <class T>
std::string answer(const std::expected<T, wenlo::JsonError>& r, bool& ok) {
  ok = r.has_value();
  return ok ? shown(*r) : r.error().text();
}

// The reader is a template argument, so the lambdas capture nothing and can convert to the plain
// function pointers of JsonType.
template <auto Read>
constexpr JsonType secret_type(const char* name) {
  return JsonType{
      name,
      [](std::string_view text, bool& ok) { return answer(Read(text), ok); },
      [](const wenlo::json::Value& value, bool& ok) { return answer(Read(value), ok); },
  };
}

// Overload sets as single callables for secret_type.
constexpr auto read_session = [](const auto& in) { return wenlo::read_session_response(in); };
constexpr auto read_sign_in = [](const auto& in) { return wenlo::read_sign_in_args(in); };

}  // namespace

std::span<const JsonType> message_json_types() {
  // std::array deduces its length from the rows, which all have to be JsonType.
  static const std::array types = {
      json_type<wenlo::Account>("Account"),
      secret_type<read_session>("SessionResponse"),
      json_type<wenlo::ServerError>("ServerError"),
      json_type<wenlo::Member>("Member"),
      secret_type<read_sign_in>("SignInArgs"),
      json_type<wenlo::Event>("Event"),
      json_type<wenlo::Presence>("Presence"),
      json_type<wenlo::NewAutomationArgs>("NewAutomationArgs"),
      json_type<wenlo::CreateIssueArgs>("CreateIssueArgs"),
      json_type<wenlo::UpdateIssueArgs>("UpdateIssueArgs"),
      json_type<wenlo::MoveIssueArgs>("MoveIssueArgs"),
      json_type<wenlo::NewColumn>("NewColumn"),
      json_type<wenlo::ColumnPatch>("ColumnPatch"),
      json_type<wenlo::ApplyImportArgs>("ApplyImportArgs"),
      json_type<wenlo::CreateRecurrenceArgs>("CreateRecurrenceArgs"),
      json_type<wenlo::CreateCycleArgs>("CreateCycleArgs"),
  };
  return types;
}

}  // namespace wenlo_dev
