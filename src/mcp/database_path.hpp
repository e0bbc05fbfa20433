// Where the database lives when no path is given: the data folder that all
// three programs share.
#pragma once

#include <string>

namespace wenlo::mcp {

// $XDG_DATA_HOME/Wenlo, else $HOME/.local/share/Wenlo, else ./Wenlo, then
// "wenlo.db"; nothing is created.
std::string database_path();

}  // namespace wenlo::mcp
