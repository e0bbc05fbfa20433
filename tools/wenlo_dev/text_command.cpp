// wenlo-dev text: description documents by hand, states and updates in Base64.
#include <optional>
#include <string_view>

#include "core/base/try.hpp"
#include "core/text/text_document.hpp"
#include "core/util/base64.hpp"
#include "wenlo_dev/commands.hpp"

namespace wenlo_dev {
namespace {

constexpr const char* kTextUsage = "text seed <text> | apply <state-b64|-> <update-b64>... | set <state-b64|-> <new text>";

// "-" stands for no stored state.
std::optional<wenlo::TextBytes> bytes_arg(std::string_view arg) {
  // An empty but present value passes the check in load_arg, so "-" reaches load_document as zero
  // bytes; only text that fails to decode gives nullopt.
  if (arg == "-") return wenlo::TextBytes{};
  return wenlo::base64_decode(arg);
}

wenlo::Result<wenlo::TextDocument> load_arg(std::string_view arg) {
  auto bytes = bytes_arg(arg);
  if (!bytes) return wenlo::fail(wenlo::invalid_error("not Base64: " + std::string(arg)));
  return wenlo::load_document(*bytes);
}

Outcome seed(const Args& args) {
  if (args.size() != 2) return usage_error(kTextUsage);
  return Lines{wenlo::base64_encode(wenlo::encode_document(wenlo::document_from_text(args[1])))};
}

Outcome apply(const Args& args) {
  // The subcommand name counts too, so 3 means "apply", a state and at least one update.
  if (args.size() < 3) return usage_error(kTextUsage);
  auto document = TRY(load_arg(args[1]));
  // Updates go into the same document in argument order. The first one that fails to decode or
  // apply ends the command, so no text is printed for a partly updated document.
  for (std::size_t i = 2; i < args.size(); ++i) {
    auto update = wenlo::base64_decode(args[i]);
    if (!update) return fail_with("not Base64: " + args[i]);
    TRY(wenlo::apply_text_update(document, *update));
  }
  return Lines{wenlo::document_text(document)};
}

// Prints the update (an empty line when the text was already that) and the new state.
Outcome set(const Args& args) {
  if (args.size() != 3) return usage_error(kTextUsage);
  auto document = TRY(load_arg(args[1]));
  // This has to run before encode_document below, which reads the same document to print the state
  // that includes the new text.
  const auto update = wenlo::set_document_text(document, args[2]);
  return Lines{update ? wenlo::base64_encode(*update) : std::string(),
               wenlo::base64_encode(wenlo::encode_document(document))};
}

}  // namespace

// The subcommand name stays in args[0], so the handlers find their operands from args[1] on.
Outcome run_text(const Args& args) {
  if (args.empty()) return usage_error(kTextUsage);
  if (args[0] == "seed") return seed(args);
  if (args[0] == "apply") return apply(args);
  if (args[0] == "set") return set(args);
  return usage_error(kTextUsage);
}

}  // namespace wenlo_dev
