// What a picker's dialog answers: the chosen local path as a JSON text,
// null for a cancel, and a sentence for a choice with no local path.
#pragma once

#include <string>
#include <string_view>

#include "commands/failure_answer.hpp"
#include "core/json/text.hpp"

namespace wenlo::commands {

inline AfterDialog chosen_path_answer(const DialogAnswer& chosen, std::string_view not_local) {
  if (chosen.kind == DialogAnswer::Kind::Cancelled) return Answer::value("null");
  if (chosen.kind == DialogAnswer::Kind::NotLocal) return internal_failure(std::string(not_local));
  return Answer::value(json::to_text(chosen.path));
}

}  // namespace wenlo::commands
