// Answers of the repository, import, search, note and assistant commands.
// Written for the front-end only; a note file read from disk is NoteFile
// (core/notes/note_file.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base/timestamp.hpp"
#include "core/json/traits.hpp"
#include "core/model/desk.hpp"
#include "core/model/enums.hpp"

namespace wenlo {

// ------------------------------------------------------------ repository

struct GitCommit {
  std::string hash;
  std::string subject;
  std::string author;
  std::string at;  // the author date exactly as git printed it
};

struct ReferencedCommit {
  GitCommit commit;
  std::vector<std::string> references;  // task references in the subject, "ENG-142"
};

struct BranchInfo {
  std::string name;
  std::string at;  // the last commit's date exactly as git printed it
  bool published = false;
  std::int64_t ahead = 0;
  std::int64_t behind = 0;
  bool orphaned = false;  // its upstream is gone
};

struct BranchLink {
  std::string reference;
  BranchInfo branch;
};

// ---------------------------------------------------------------- import

// An estimate cell's number as a whole estimate: cut toward zero and held
// at the ends of the 64-bit range; none for NaN.
std::optional<std::int64_t> estimate_from_number(double number);

// ---------------------------------------------------------------- search

struct SearchHit {
  std::string id;
  SearchKind kind = SearchKind::Issue;
  std::string title;
  std::string snippet;
  std::optional<std::string> parent_id;  // a comment's task, a sticky note's linked task
  std::int64_t score = 0;
};

// ----------------------------------------------------------------- notes

struct FolderReadme {
  std::optional<std::string> name;  // none when no README was found
  std::string text;
  std::optional<std::string> problem;
};

// ------------------------------------------------------------ assistants

struct AiClient {
  std::string id;
  std::string name;
  bool installed = false;
  bool connected = false;
  std::optional<std::string> stale_command;
  std::optional<std::string> unreadable;
  std::string config_path;
  std::string restart;
  std::optional<std::string> instructions_path;
  std::vector<std::string> habits;
};

struct ClientChange {
  bool ok = false;
  std::string said;
  std::vector<std::string> kept;
  std::optional<std::string> backup;
  std::optional<std::string> restart;
};

struct HabitOption {
  std::string id;
  std::string label;
  std::string explanation;
};

struct RepointedClient {
  std::string name;
  std::string was;
  std::string restart;
};

struct McpSetup {
  std::string path;
  bool found = false;
  std::string config;
};

struct McpSnippets {
  std::string command;
  std::string json;
  std::string toml;
  std::string cli;
};

}  // namespace wenlo

WENLO_JSON_TYPE(wenlo::GitCommit)
WENLO_JSON_TYPE(wenlo::ReferencedCommit)
WENLO_JSON_TYPE(wenlo::BranchInfo)
WENLO_JSON_TYPE(wenlo::BranchLink)
WENLO_JSON_TYPE(wenlo::SearchHit)
WENLO_JSON_TYPE(wenlo::FolderReadme)
WENLO_JSON_TYPE(wenlo::AiClient)
WENLO_JSON_TYPE(wenlo::ClientChange)
WENLO_JSON_TYPE(wenlo::HabitOption)
WENLO_JSON_TYPE(wenlo::RepointedClient)
WENLO_JSON_TYPE(wenlo::McpSetup)
WENLO_JSON_TYPE(wenlo::McpSnippets)
