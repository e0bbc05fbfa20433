/*
 * Turns a CoreError into the CommandError a failed command answers with, and lists that answer's
 * JSON keys. Offline, SignedOut and PushRefused have no case here, so this conversion never yields
 * them.
 */
#include "core/messages/command_error.hpp"

#include "core/json/record.hpp"

using namespace wenlo;
using json::field;

template <>
struct wenlo::json::RecordDef<CommandError> {
  static constexpr std::string_view name = "CommandError";
  static constexpr auto fields = std::make_tuple(field("code", &CommandError::code), field("message", &CommandError::message));
};
WENLO_JSON_DEFINE_RECORD(wenlo::CommandError)

namespace wenlo {

CommandError command_error(const CoreError& error) {
  // Kept when the kind matches none of the cases below, as the switch has no default.
  CommandErrorCode code = CommandErrorCode::Internal;
  switch (error.kind()) {
    case ErrorKind::NotFound: code = CommandErrorCode::NotFound; break;
    case ErrorKind::Invalid: code = CommandErrorCode::Invalid; break;
    case ErrorKind::Conflict: code = CommandErrorCode::Conflict; break;
    case ErrorKind::Forbidden: code = CommandErrorCode::Forbidden; break;
    case ErrorKind::Db: code = CommandErrorCode::DatabaseError; break;
    case ErrorKind::Serialization: code = CommandErrorCode::SerializationError; break;
  }
  return CommandError{code, error.display()};
}

}  // namespace wenlo
