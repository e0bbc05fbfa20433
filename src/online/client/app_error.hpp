// The error of the online code: what the user can act on (a sentence),
// an unreachable service, a session the service no longer accepts, a
// fault of ours, or a store failure. Offline and Internal carry a detail
// that never reaches the user.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include <optional>

#include "core/base/core_error.hpp"
#include "core/base/try.hpp"
#include "core/messages/command_error.hpp"

namespace wenlo::online {

class AppError {
 public:
  enum class Kind : unsigned char { Invalid, Offline, SignedOut, Internal, Core };

  static AppError invalid(std::string sentence) { return AppError(Kind::Invalid, std::move(sentence)); }
  static AppError offline(std::string detail) { return AppError(Kind::Offline, std::move(detail)); }
  static AppError signed_out() { return AppError(Kind::SignedOut, {}); }
  static AppError internal(std::string detail) { return AppError(Kind::Internal, std::move(detail)); }
  AppError(CoreError error) : kind_(Kind::Core), core_(std::move(error)) {}  // NOLINT: a store failure is one

  Kind kind() const { return kind_; }
  // The sentence (Invalid) or the detail (Offline, Internal).
  const std::string& text() const { return text_; }
  const CoreError& core() const { return *core_; }

  std::string_view code() const;
  std::string display() const;

 private:
  AppError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  Kind kind_;
  std::string text_;
  std::optional<CoreError> core_;
};

template <class T>
using AppResult = std::expected<T, AppError>;

inline constexpr std::string_view kOfflineText = "Wenlo can't reach the server right now. Your work is saved here.";
inline constexpr std::string_view kSignedOutText = "Sign in to sync.";
inline constexpr std::string_view kInternalText = "Something went wrong.";
inline constexpr std::string_view kKeychainUnreachable =
    "Wenlo can't reach your keychain, so it won't open your database unencrypted. Unlock your keychain and try again.";

// The command's answer; an Offline detail goes to the debug log only.
CommandError app_error_to_command_error(AppError error);

inline std::unexpected<AppError> app_fail(AppError e) { return std::unexpected<AppError>(std::move(e)); }

}  // namespace wenlo::online

// APP_TRY: TRY for functions answering an AppResult; takes a Result (core
// error) or an AppResult.
#define APP_TRY(...) WENLO_APP_TRY_IMPL(WENLO_TRY_CONCAT(wenlo_app_try_, __COUNTER__), __VA_ARGS__)
#define WENLO_APP_TRY_IMPL(tmp, ...)                                                              \
  ({                                                                                             \
    auto&& tmp = (__VA_ARGS__);                                                                  \
    if (!tmp) return ::std::unexpected<::wenlo::online::AppError>(::wenlo::online::AppError(std::move(tmp).error())); \
    ::wenlo::detail::try_value(std::move(tmp));                                                  \
  })
