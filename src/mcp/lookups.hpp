// Turning an assistant's words into records (a task by reference or id, a
// project by part of its name) and the wording the tools answer in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/issue.hpp"
#include "core/model/planning.hpp"
#include "mcp/session.hpp"

namespace wenlo::mcp {

// A task found for a call, with the team it belongs to (its reference is
// that team's key) and the context the call works in.
struct FoundTask {
  Issue task;
  Team team;
  CallContext context;
};

// "ENG-14" names task 14 of the team whose key is ENG (any ASCII case), or of
// the call's team when no team has that key; anything else is an id.
Said<FoundTask> lookup_task(const McpSession& session, std::string_view text);
Said<Project> lookup_project(const McpSession& session, std::string_view text);

// The reference people use: the key in upper case, "-" and the number.
std::string task_reference(const Team& team, const Issue& task);

// "nothing", "A", "A and B", "A, B and C".
std::string join_names(const std::vector<std::string>& names);
std::string task_count_text(std::uint64_t n);
// Drops everything from each "<" to the next ">".
std::string strip_markup(std::string_view text);

}  // namespace wenlo::mcp

namespace wenlo::mcp {

// Dates as the answers write them, in UTC: "5 March 2026" and "5 March".
std::string day_month_year(const Timestamp& t);
std::string day_month(const Timestamp& t);

}  // namespace wenlo::mcp
