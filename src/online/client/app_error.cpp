/*
 * Turns an AppError into what leaves the online code: a code word, a sentence for the user, or
 * both as a CommandError. Four kinds are answered here from fixed words or their own text; a Core
 * error is handed on to the store error it wraps.
 */
#include "online/client/app_error.hpp"

#include "core/json/codec.hpp"
#include "core/log/log.hpp"

namespace wenlo::online {

std::string_view AppError::code() const {
  switch (kind_) {
    case Kind::Invalid:
      return "invalid";
    case Kind::Offline:
      return "offline";
    case Kind::SignedOut:
      return "signed-out";
    case Kind::Internal:
      return "internal";
    // core_ is filled only by the constructor that takes a CoreError, so it may be dereferenced
    // for this kind alone.
    case Kind::Core:
      break;
  }
  return json::word_of(command_error(*core_).code);
}

std::string AppError::display() const {
  switch (kind_) {
    case Kind::Invalid:
      return text_;
    case Kind::Offline:
      return std::string(kOfflineText);
    case Kind::SignedOut:
      return std::string(kSignedOutText);
    case Kind::Internal:
      return std::string(kInternalText);
    case Kind::Core:
      break;
  }
  return core_->display();
}

CommandError app_error_to_command_error(AppError error) {
  switch (error.kind()) {
    case AppError::Kind::Invalid:
      return {CommandErrorCode::Invalid, error.display()};
    case AppError::Kind::Offline:
      log::debug(log::target::kCommands, "sync could not reach the server", {{"detail", error.text()}});
      return {CommandErrorCode::Offline, error.display()};
    case AppError::Kind::SignedOut:
      return {CommandErrorCode::SignedOut, error.display()};
    // The detail is dropped here: neither logged nor returned.
    case AppError::Kind::Internal:
      return {CommandErrorCode::Internal, error.display()};
    case AppError::Kind::Core:
      break;
  }
  return command_error(error.core());
}

}  // namespace wenlo::online
