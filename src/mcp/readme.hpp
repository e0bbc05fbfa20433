// A project folder's readme, read only when it is a regular file right in
// the folder: never through a symbolic link, never from a sub-folder.
#pragma once

#include <optional>
#include <string>

namespace wenlo::mcp {

struct ProjectReadme {
  std::string name;     // as found: "README.md", "README.txt", ...
  std::string excerpt;  // at most what Wenlo shows of a readme
};

std::optional<ProjectReadme> read_project_readme(const std::string& folder);

}  // namespace wenlo::mcp
