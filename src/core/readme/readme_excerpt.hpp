// A project folder's README: which names are tried, how the text is bounded,
// and the lookup that finds and reads it.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/messages/results_tools.hpp"

namespace wenlo {

// Tried in this order; the first that fits wins and no later one is looked at.
inline constexpr std::array<std::string_view, 6> kReadmeNames{"README.md", "README.markdown", "README.txt",
                                                              "README",    "readme.md",       "Readme.md"};
inline constexpr std::size_t kReadmeLimitBytes = 524'288;
inline constexpr std::string_view kReadmeCutNote =
    "\n\n---\n\nThis readme is longer than Wenlo will show. Open it in your editor for the rest.\n";

// The text whole when it holds at most kReadmeLimitBytes bytes; otherwise the
// part before the last line break within that many bytes (or, with none, the
// bytes up to the last character boundary there), followed by kReadmeCutNote.
std::string readme_excerpt(std::string_view text);

// How the lookup treats the candidates.
struct ReadmeLookup {
  // Follow symbolic links to the file (the desktop); false refuses a name
  // that is a link, so a folder cannot point the reader elsewhere.
  bool follow_links = true;
  // Take the first name that reads as UTF-8, skipping unreadable ones; false
  // takes the first regular file and reports it when it cannot be read.
  bool first_readable = false;
};

// Finds and reads the README of `folder` (only its top level). Never fails:
// a folder that is not there and a file that cannot be read are told in
// `problem`. Reads only regular files and at most what the excerpt needs.
FolderReadme read_folder_readme(const std::string& folder, ReadmeLookup how = {});

}  // namespace wenlo
