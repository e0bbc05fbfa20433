// The command groups of wenlo-dev; each lives in its own file.
#pragma once

#include <string>
#include <vector>

namespace wenlo_dev {

using Args = std::vector<std::string>;
using Run = int (*)(const Args& args);

struct Group {
  const char* name;
  const char* usage;
  Run run;
};

// Prints a line to standard output, or an error line to standard error.
void print_line(const std::string& text);
int fail_with(const std::string& text);
int usage_error(const char* usage);

int run_time(const Args& args);
int run_store(const Args& args);
int run_json(const Args& args);
int run_order_key(const Args& args);
int run_text(const Args& args);
int run_classify(const Args& args);
int run_note(const Args& args);
int run_call(const Args& args);
int run_commands(const Args& args);
int run_assistants(const Args& args);
int run_sync(const Args& args);

}  // namespace wenlo_dev
