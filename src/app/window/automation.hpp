// WebDriver's way in, for the window smoke test.
#pragma once

#include <span>

#include "commands/command.hpp"
#include "window/shell.hpp"

namespace wenlo::app {

// True when WebDriver started the program with "--automation" and the shell
// now waits for the driver's session to ask for the main window. Always
// false outside test builds, whatever the arguments.
bool hand_over_to_automation(Shell& shell, int argc, char** argv);

// The commands the program serves: in test builds also `reopen_sticky`
// (`id`), which opens a note's window again as summoning would, so that a
// test can see a note shown twice stay one window.
std::span<const commands::Command> served_commands();

}  // namespace wenlo::app
