// A failure a command builds itself (not from a store error): its code and
// the sentence the front-end shows.
#pragma once

#include <string>

#include "commands/command.hpp"
#include "core/messages/command_error.hpp"

namespace wenlo::commands {

inline Answer failure_answer(CommandErrorCode code, std::string message) {
  return Answer::error(CommandError{code, std::move(message)});
}

inline Answer internal_failure(std::string message) {
  return failure_answer(CommandErrorCode::Internal, std::move(message));
}

}  // namespace wenlo::commands
