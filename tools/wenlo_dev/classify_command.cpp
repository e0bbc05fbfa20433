/*
 * Predicts a priority and a tag from a title and an optional description, and answers both on one
 * line. With `--model` the prediction comes from a model read from that file, otherwise from
 * suggest_priority_and_tag. The words are checked first, so a wrong call is refused before a file
 * is opened.
 */
#include <fstream>
#include <iterator>
#include <optional>

#include "core/classify/classifier_model.hpp"
#include "core/classify/prediction.hpp"
#include "wenlo_dev/commands.hpp"

namespace wenlo_dev {

Outcome run_classify(const Args& args) {
  constexpr const char* kUsage = "classify <title> [<description>] [--model <file>]";
  std::vector<std::string> texts;
  std::optional<std::string> model_path;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--model") {
      if (i + 1 >= args.size() || model_path) return usage_error(kUsage);
      model_path = args[++i];
    } else {
      texts.push_back(args[i]);
    }
  }
  // Each word is one whole text, so a title with spaces has to be quoted in the shell; a third
  // text is refused.
  if (texts.empty() || texts.size() > 2) return usage_error(kUsage);
  const std::string& title = texts[0];
  const std::string description = texts.size() > 1 ? texts[1] : std::string();

  wenlo::Prediction prediction;
  if (model_path) {
    std::ifstream in(*model_path, std::ios::binary);
    if (!in) return fail_with("cannot read " + *model_path);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto model = wenlo::read_classifier_model(bytes);
    if (!model) return fail_with(model.error().message());
    prediction = wenlo::predict_task_labels(&*model, title, description);
  } else {
    prediction = wenlo::suggest_priority_and_tag(title, description);
  }
  return Lines{"priority=" + std::string(wenlo::json::word_of(prediction.priority)) +
               " tag=" + std::string(wenlo::tag_word(prediction.tag))};
}

}  // namespace wenlo_dev
