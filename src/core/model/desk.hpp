// The records of the desk's store operations: an import's preview, the
// items search indexes, and the note files attached to tasks. The commands
// answer them as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/timestamp.hpp"
#include "core/json/traits.hpp"
#include "core/model/enums.hpp"

namespace wenlo {

// ---------------------------------------------------------------- import

enum class ImportSource : std::uint8_t { Linear, Jira, Asana, Plane, Unknown };

struct ImportRow {
  std::string title;
  std::string description;
  std::optional<std::string> status;
  Priority priority = Priority::None;
  std::optional<std::string> assignee;
  std::vector<std::string> labels;
  std::optional<std::string> due_date;  // the cell as written
  std::optional<std::int64_t> estimate;
  std::uint64_t row = 0;  // the header row is 1
};

struct SkippedRow {
  std::uint64_t row = 0;
  std::string reason;
};

struct ImportPreview {
  ImportSource source = ImportSource::Unknown;
  std::vector<ImportRow> tasks;
  std::vector<SkippedRow> skipped;
  std::vector<std::string> statuses;
  std::vector<std::string> labels;
  std::vector<std::string> people;
  std::vector<std::string> ignored_columns;
};

// ---------------------------------------------------------------- search

enum class SearchKind : std::uint8_t { Issue, Project, Comment, Sticky };

// One searchable item.
struct SearchDocument {
  std::string id;
  std::string title;  // the line shown for a hit
  std::string body;
  std::optional<std::string> parent_id;  // a comment's task, a sticky note's linked task
  std::int64_t time = 0;                 // Unix milliseconds
  SearchKind kind = SearchKind::Issue;
};

// The same item as the store reads it: views into the row being read, valid
// only while it is visited, so a search copies nothing it does not keep.
struct SearchDocumentView {
  std::string_view id;
  std::string_view title;
  std::string_view body;
  std::optional<std::string_view> parent_id;
  std::int64_t time = 0;
  SearchKind kind = SearchKind::Issue;

  SearchDocument owned() const {
    return {std::string(id), std::string(title), std::string(body),
            parent_id ? std::optional<std::string>(*parent_id) : std::nullopt, time, kind};
  }
};

// Which item: its kind and id.
struct SearchItemRef {
  SearchKind kind = SearchKind::Issue;
  std::string id;
};

// ----------------------------------------------------------------- notes

struct NoteAttachment {
  std::string id;
  std::string issue_id;
  std::string path;
  std::string title;
  Timestamp attached_at;
};

}  // namespace wenlo

WENLO_JSON_ENUM(wenlo::ImportSource, "ImportSource", "linear", "jira", "asana", "plane", "unknown")
WENLO_JSON_TYPE(wenlo::ImportRow)
WENLO_JSON_TYPE(wenlo::SkippedRow)
WENLO_JSON_TYPE(wenlo::ImportPreview)
WENLO_JSON_ENUM(wenlo::SearchKind, "SearchKind", "issue", "project", "comment", "sticky")
WENLO_JSON_TYPE(wenlo::NoteAttachment)
