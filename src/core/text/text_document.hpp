// A task description as a collaborative text document: the Yjs update format,
// version 1, with one root text "body". Edits from different devices merge
// character by character. The operations hold no state; the store keeps the
// encoded bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/core_error.hpp"

namespace wenlo {

namespace text {
class Document;
}

using TextBytes = std::vector<std::uint8_t>;

// One document, used by one operation on one thread and then dropped.
class TextDocument {
 public:
  explicit TextDocument(std::unique_ptr<text::Document> document);
  TextDocument(TextDocument&&) noexcept;
  TextDocument& operator=(TextDocument&&) noexcept;
  ~TextDocument();

  text::Document& engine() { return *document_; }
  const text::Document& engine() const { return *document_; }

 private:
  std::unique_ptr<text::Document> document_;
};

struct MergedText {
  TextBytes state;
  std::string text;
  bool changed = false;
};

// The text as seed items of client 0, built the same way on every device, so
// that replicas seeded from equal texts hold the same items.
TextDocument document_from_text(std::string_view text);
// Empty bytes give an empty document.
Result<TextDocument> load_document(std::span<const std::uint8_t> state);
// The text as items of the document's own client.
TextDocument document_with_text(std::string_view text);
std::string document_text(const TextDocument& document);
TextBytes encode_document(const TextDocument& document);
// None when the document already holds `text`; else the update of the change.
std::optional<TextBytes> set_document_text(TextDocument& document, std::string_view text);
Status apply_text_update(TextDocument& document, std::span<const std::uint8_t> update);
Result<MergedText> merge_text_updates(std::span<const std::uint8_t> state, std::string_view fallback,
                                      std::span<const TextBytes> updates);
// True when the update carries seeded text from its very first item.
bool update_carries_seed_text(std::span<const std::uint8_t> update);

}  // namespace wenlo
