// The answer of every command that fails: a code the front-end branches on
// and the sentence it shows unchanged.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/core_error.hpp"
#include "core/json/traits.hpp"

namespace wenlo {

enum class CommandErrorCode : std::uint8_t {
  NotFound,
  Invalid,
  Conflict,
  Forbidden,
  DatabaseError,
  SerializationError,
  Offline,
  SignedOut,
  Internal,
  PushRefused,  // a sync run whose pull went through while the service refused what it sent
};

struct CommandError {
  CommandErrorCode code = CommandErrorCode::Internal;
  std::string message;
};

// A core failure as the front-end sees it: the code of its kind and its display text.
CommandError command_error(const CoreError& error);

}  // namespace wenlo

WENLO_JSON_ENUM(wenlo::CommandErrorCode, "CommandErrorCode", "not-found", "invalid", "conflict", "forbidden",
                "database-error", "serialization-error", "offline", "signed-out", "internal", "push-refused")
WENLO_JSON_TYPE(wenlo::CommandError)
