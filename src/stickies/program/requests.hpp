// What the running notes program answers on its socket: "summon" (a desktop
// shortcut's stand-in for the hot-key where the X server does not see the
// keys), and in test builds "windows", its windows as one JSON line.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/sticky_gtk/note_windows.hpp"
#include "window/shell.hpp"

namespace wenlo::stickies {

inline constexpr std::string_view kNotesInstance = "com.dovetrim.wenlo.stickies";
inline constexpr std::string_view kSummonRequest = "summon";
inline constexpr std::string_view kWindowsRequest = "windows";

// On GTK's thread. None (hang up) for any other request.
std::optional<std::string> answer_request(std::string_view request, const std::function<void()>& summon,
                                          app::Shell& shell, sticky::NoteWindows& notes);

}  // namespace wenlo::stickies
