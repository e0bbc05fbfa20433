// The notes program, started beside the desktop program and then left alone:
// no handshake, no handle kept, never stopped.
#pragma once

#include <filesystem>

namespace wenlo::app {

inline constexpr const char* kNotesProgram = "wenlo-stickies";

// Starts `program_dir`/wenlo-stickies with no arguments and logs how it went.
// The start goes on whatever happens here.
void start_notes_program(const std::filesystem::path& program_dir);

// The folder of the running program's own file; empty when it cannot be told.
std::filesystem::path own_program_dir();

}  // namespace wenlo::app
