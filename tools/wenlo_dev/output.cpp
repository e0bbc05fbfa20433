#include <cstdio>

#include "wenlo_dev/commands.hpp"

namespace wenlo_dev {

void print_line(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

int fail_with(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  return 1;
}

int usage_error(const char* usage) {
  std::fprintf(stderr, "usage: wenlo-dev %s\n", usage);
  return 2;
}

}  // namespace wenlo_dev
