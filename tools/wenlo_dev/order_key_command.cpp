/*
 * Prints a position key lying between two given ones; "-" leaves that side open, so "- -" asks for
 * a key with no bounds.
 */
#include "core/position/order_key.hpp"
#include "wenlo_dev/commands.hpp"

namespace wenlo_dev {

Outcome run_order_key(const Args& args) {
  constexpr const char* kUsage = "order-key <lower|-> <upper|->";
  if (args.size() != 2) return usage_error(kUsage);
  auto bound = [](const std::string& arg) {
    return arg == "-" ? std::optional<std::string_view>() : std::optional<std::string_view>(arg);
  };
  auto key = wenlo::order_key_between(bound(args[0]), bound(args[1]));
  if (!key) return fail_with(key.error().message());
  return Lines{*key};
}

}  // namespace wenlo_dev
