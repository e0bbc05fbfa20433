// Texts built from the service's address: the live channel's address, its
// escapes, the address as a log may show it, and this machine's name as
// the service sees it.
#pragma once

#include <string>
#include <string_view>

namespace wenlo::online {

// Every byte but ASCII letters, digits and "-._~" as "%XX" (upper case).
std::string escape_query_value(std::string_view text);
// The same escape, for a value that stands as one path segment.
inline std::string escape_path_segment(std::string_view text) { return escape_query_value(text); }
// wss:// for an https address, else ws://; then "/ws?workspace=…&token=…&device=…".
std::string live_url(std::string_view server, std::string_view workspace, std::string_view token,
                     std::string_view device);
// The address without any "token=" query parameter: what a log may show.
std::string url_without_token(std::string_view url);
// HOSTNAME, else COMPUTERNAME, else the system's host name, followed by
// " (Linux)"; just "Linux" when there is none.
std::string device_name();

}  // namespace wenlo::online
