// Drives our text documents for the interop tests: one command per line on
// standard input, one answer per line ("ok ..." or "err <message>"). Texts,
// states and updates travel in Base64, "-" standing for empty.
//
//   open <name> <client> <state>        a document with that client id
//   seed <text>                         state of document_from_text
//   set <name> <text>                   update of set_document_text ("-" when none)
//   insert <name> <index> <text>        update of one insertion
//   remove <name> <index> <count>       update of one removal
//   apply <name> <update>
//   text <name> | encode <name>
//   merge <state> <fallback> <update>...  state, text and 0/1 for changed
//   carries <update>                    0/1: update_carries_seed_text
#include <exception>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/text/document.hpp"
#include "core/text/text_document.hpp"
#include "core/text/utf16.hpp"
#include "core/util/base64.hpp"

namespace {

using wenlo::TextBytes;
using wenlo::TextDocument;

std::string b64(const TextBytes& bytes) { return bytes.empty() ? "-" : wenlo::base64_encode(bytes); }
std::string b64(const std::string& text) { return text.empty() ? "-" : wenlo::base64_encode(text); }

TextBytes bytes_of(const std::string& arg) {
  if (arg == "-") return {};
  auto bytes = wenlo::base64_decode(arg);
  return bytes ? *bytes : TextBytes{};
}

std::string text_of(const std::string& arg) {
  const TextBytes bytes = bytes_of(arg);
  return std::string(bytes.begin(), bytes.end());
}

class Driver {
 public:
  std::string run(const std::vector<std::string>& w) {
    const std::string& cmd = w.at(0);
    if (cmd == "open") {
      TextDocument document(std::make_unique<wenlo::text::Document>(std::stoull(w.at(2))));
      const TextBytes state = bytes_of(w.at(3));
      if (!state.empty()) {
        if (auto applied = wenlo::apply_text_update(document, state); !applied) return "err " + applied.error().message();
      }
      documents_.insert_or_assign(w.at(1), std::move(document));
      return "ok";
    }
    if (cmd == "seed") return "ok " + b64(wenlo::encode_document(wenlo::document_from_text(text_of(w.at(1)))));
    if (cmd == "merge") {
      std::vector<TextBytes> updates;
      for (std::size_t i = 3; i < w.size(); ++i) updates.push_back(bytes_of(w.at(i)));
      auto merged = wenlo::merge_text_updates(bytes_of(w.at(1)), text_of(w.at(2)), updates);
      if (!merged) return "err " + merged.error().message();
      return "ok " + b64(merged->state) + " " + b64(merged->text) + " " + (merged->changed ? "1" : "0");
    }
    if (cmd == "carries") return std::string("ok ") + (wenlo::update_carries_seed_text(bytes_of(w.at(1))) ? "1" : "0");
    auto it = documents_.find(w.at(1));
    if (it == documents_.end()) return "err no document " + w.at(1);
    TextDocument& document = it->second;
    auto& engine = document.engine();
    if (cmd == "set") {
      auto update = wenlo::set_document_text(document, text_of(w.at(2)));
      return "ok " + (update ? b64(*update) : std::string("-"));
    }
    if (cmd == "insert" || cmd == "remove") {
      const auto before = engine.state_vector();
      if (cmd == "insert") {
        engine.insert(std::stoull(w.at(2)), wenlo::text::utf8_to_utf16(text_of(w.at(3))));
      } else {
        engine.remove(std::stoull(w.at(2)), std::stoull(w.at(3)));
      }
      return "ok " + b64(engine.encode(before));
    }
    if (cmd == "apply") {
      if (auto applied = wenlo::apply_text_update(document, bytes_of(w.at(2))); !applied) return "err " + applied.error().message();
      return "ok";
    }
    if (cmd == "text") return "ok " + b64(wenlo::document_text(document));
    if (cmd == "encode") return "ok " + b64(wenlo::encode_document(document));
    return "err unknown command " + cmd;
  }

 private:
  std::map<std::string, TextDocument> documents_;
};

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  Driver driver;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    if (words.empty()) continue;
    std::string answer;
    try {
      answer = driver.run(words);
    } catch (const std::exception&) {
      answer = "err malformed command";
    }
    std::cout << answer << '\n' << std::flush;
  }
  return 0;
}
