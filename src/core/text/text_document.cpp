/*
 * Puts the text engine behind functions that take and return UTF-8 text and encoded bytes. New
 * text is diffed against the current text and applied as removals and insertions between begin and
 * commit; incoming updates are decoded first and then applied, with failures returned as errors. A
 * document's starting text can be written under one fixed client id, and merging looks for that id
 * to decide whether the updates already bring the starting text.
 */
#include "core/text/text_document.hpp"

#include <cstdio>
#include <cstdlib>

#include "core/base/try.hpp"
#include "core/text/client_id.hpp"
#include "core/text/document.hpp"
#include "core/text/text_diff.hpp"
#include "core/text/utf16.hpp"

namespace wenlo {
namespace {

constexpr std::uint64_t kSeedClient = 0;

TextDocument new_document(std::uint64_t client) { return TextDocument(std::make_unique<text::Document>(client)); }

}  // namespace

// The special members are defined here, where text::Document is a complete type, as unique_ptr
// needs in order to destroy it.
TextDocument::TextDocument(std::unique_ptr<text::Document> document) : document_(std::move(document)) {}
TextDocument::TextDocument(TextDocument&&) noexcept = default;
TextDocument& TextDocument::operator=(TextDocument&&) noexcept = default;
TextDocument::~TextDocument() = default;

TextDocument document_from_text(std::string_view text) {
  TextDocument document = new_document(text::new_client_id());
  if (text.empty()) return document;
  // The text is built in a separate document under the seed id and brought in as an update, so
  // `document` itself keeps its fresh id.
  text::Document seed(kSeedClient);
  seed.insert(0, text::utf8_to_utf16(text));
  if (!apply_text_update(document, seed.encode())) {
    // The bytes come from our own encoder, so a failure is a program error and not bad input.
    std::fputs("a document we just encoded is readable\n", stderr);
    std::abort();
  }
  return document;
}

Result<TextDocument> load_document(std::span<const std::uint8_t> state) {
  TextDocument document = new_document(text::new_client_id());
  if (!state.empty()) {
    TRY(apply_text_update(document, state));
  }
  return document;
}

// Unlike document_from_text, this writes the text under the document's fresh id, so
// update_carries_seed_text does not count it as seed text.
TextDocument document_with_text(std::string_view text) {
  TextDocument document = new_document(text::new_client_id());
  set_document_text(document, text);
  return document;
}

std::string document_text(const TextDocument& document) { return document.engine().text(); }

TextBytes encode_document(const TextDocument& document) { return document.engine().encode(); }

std::optional<TextBytes> set_document_text(TextDocument& document, std::string_view text) {
  auto& doc = document.engine();
  const std::string current = doc.text();
  if (current == text) return std::nullopt;
  // Must be taken before the edits: encode(before) uses it to leave out what the old state already
  // held.
  const text::StateVector before = doc.state_vector();
  const auto edits = text_edits(current, text);
  // Last to first, so every index still refers to the text before the change.
  doc.begin();
  for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit) {
    doc.remove(edit->index, edit->delete_count);
    doc.insert(edit->index, text::utf8_to_utf16(edit->insert));
  }
  doc.commit();
  return doc.encode(before);
}

Status apply_text_update(TextDocument& document, std::span<const std::uint8_t> update) {
  // Decoding finishes before the document is touched, so unreadable bytes leave it unchanged.
  auto decoded = text::decode_update(update);
  if (!decoded) return fail(invalid_error("unreadable text change: " + decoded.error()));
  if (auto applied = document.engine().apply(std::move(*decoded)); !applied) {
    return fail(invalid_error("could not apply a text change: " + applied.error()));
  }
  return {};
}

Result<MergedText> merge_text_updates(std::span<const std::uint8_t> state, std::string_view fallback,
                                      std::span<const TextBytes> updates) {
  std::optional<TextDocument> start;
  if (!state.empty()) {
    start.emplace(TRY(load_document(state)));
  } else {
    bool seeded = false;
    for (const auto& update : updates) {
      if (update_carries_seed_text(update)) {
        seeded = true;
        break;
      }
    }
    // Such an update brings the seed items itself; seeding the fallback as
    // well could give client 0's clocks a second, different content.
    start.emplace(seeded ? new_document(text::new_client_id()) : document_from_text(fallback));
  }
  TextDocument& document = *start;
  // Taken after loading or seeding, so that putting in the fallback does not count as a change.
  const text::StateVector before = document.engine().state_vector();
  const std::string text_before = document_text(document);
  for (const auto& update : updates) {
    TRY(apply_text_update(document, update));
  }
  MergedText merged{encode_document(document), document_text(document), false};
  // An empty `state` has no bytes to compare, so then only the clocks and the text decide.
  const bool state_moved = !state.empty() && !std::equal(state.begin(), state.end(), merged.state.begin(), merged.state.end());
  merged.changed = state_moved || document.engine().state_vector() != before || merged.text != text_before;
  return merged;
}

bool update_carries_seed_text(std::span<const std::uint8_t> update) {
  auto decoded = text::decode_update(update);
  if (!decoded) return false;
  std::optional<std::uint64_t> first;
  std::uint64_t end = 0;
  for (const auto& section : decoded->clients) {
    if (section.client != kSeedClient || section.structs.empty()) continue;
    if (!first) first = section.structs.front().clock;
    end = std::max(end, section.structs.back().end());
  }
  // Client 0's items must begin at clock 0. An update holding only its clocks 5 to 9 builds on
  // seed text it does not carry, so the answer is false.
  return end > 0 && first == 0;
}

}  // namespace wenlo
