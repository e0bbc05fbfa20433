// WebDriver's way in, for the window smoke test.
#pragma once

#include "window/shell.hpp"

namespace wenlo::app {

// True when WebDriver started the program with "--automation" and the shell
// now waits for the driver's session to ask for the main window. Always
// false outside test builds, whatever the arguments.
bool hand_over_to_automation(Shell& shell, int argc, char** argv);

}  // namespace wenlo::app
