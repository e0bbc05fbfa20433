/*
 * Sets out the JSON of the repository, search, note and assistant answers, and turns an imported
 * number into a whole estimate. The records are plain key-to-member tables, with GitCommit and
 * BranchInfo described before the records that nest them. estimate_from_number stands apart from
 * them: it sorts out NaN and values beyond 64 bits before it converts, because the conversion
 * itself is defined only for values that fit.
 */
#include "core/messages/results_tools.hpp"

#include <cmath>
#include <limits>

#include "core/json/record.hpp"

using namespace wenlo;
using json::field;

template <>
struct wenlo::json::RecordDef<GitCommit> {
  static constexpr std::string_view name = "GitCommit";
  static constexpr auto fields = std::make_tuple(field("hash", &GitCommit::hash), field("subject", &GitCommit::subject),
                                                 field("author", &GitCommit::author), field("at", &GitCommit::at));
};
WENLO_JSON_DEFINE_RECORD(wenlo::GitCommit)

template <>
struct wenlo::json::RecordDef<ReferencedCommit> {
  static constexpr std::string_view name = "ReferencedCommit";
  // The commit stays an object under its own key, so its "hash" and "subject" do not mix with
  // "references".
  static constexpr auto fields = std::make_tuple(field("commit", &ReferencedCommit::commit),
                                                 field("references", &ReferencedCommit::references));
};
WENLO_JSON_DEFINE_RECORD(wenlo::ReferencedCommit)

template <>
struct wenlo::json::RecordDef<BranchInfo> {
  static constexpr std::string_view name = "BranchInfo";
  static constexpr auto fields = std::make_tuple(
      field("name", &BranchInfo::name), field("at", &BranchInfo::at), field("published", &BranchInfo::published),
      field("ahead", &BranchInfo::ahead), field("behind", &BranchInfo::behind), field("orphaned", &BranchInfo::orphaned));
};
WENLO_JSON_DEFINE_RECORD(wenlo::BranchInfo)

template <>
struct wenlo::json::RecordDef<BranchLink> {
  static constexpr std::string_view name = "BranchLink";
  static constexpr auto fields =
      std::make_tuple(field("reference", &BranchLink::reference), field("branch", &BranchLink::branch));
};
WENLO_JSON_DEFINE_RECORD(wenlo::BranchLink)

template <>
struct wenlo::json::RecordDef<SearchHit> {
  static constexpr std::string_view name = "SearchHit";
  static constexpr auto fields = std::make_tuple(
      field("id", &SearchHit::id), field("kind", &SearchHit::kind), field("title", &SearchHit::title),
      field("snippet", &SearchHit::snippet), field("parentId", &SearchHit::parent_id), field("score", &SearchHit::score));
};
WENLO_JSON_DEFINE_RECORD(wenlo::SearchHit)

template <>
struct wenlo::json::RecordDef<FolderReadme> {
  static constexpr std::string_view name = "FolderReadme";
  // "text" is a plain string, so when it is empty only "name" tells an empty README from none
  // found.
  static constexpr auto fields = std::make_tuple(field("name", &FolderReadme::name), field("text", &FolderReadme::text),
                                                 field("problem", &FolderReadme::problem));
};
WENLO_JSON_DEFINE_RECORD(wenlo::FolderReadme)

template <>
struct wenlo::json::RecordDef<AiClient> {
  static constexpr std::string_view name = "AiClient";
  // "staleCommand" and "unreadable" are optional texts, not flags like "installed" and
  // "connected".
  static constexpr auto fields = std::make_tuple(
      field("id", &AiClient::id), field("name", &AiClient::name), field("installed", &AiClient::installed),
      field("connected", &AiClient::connected), field("staleCommand", &AiClient::stale_command),
      field("unreadable", &AiClient::unreadable), field("configPath", &AiClient::config_path),
      field("restart", &AiClient::restart), field("instructionsPath", &AiClient::instructions_path),
      field("habits", &AiClient::habits));
};
WENLO_JSON_DEFINE_RECORD(wenlo::AiClient)

template <>
struct wenlo::json::RecordDef<ClientChange> {
  static constexpr std::string_view name = "ClientChange";
  // "restart" may be none here, whereas AiClient and RepointedClient hold it as a plain string.
  static constexpr auto fields =
      std::make_tuple(field("ok", &ClientChange::ok), field("said", &ClientChange::said),
                      field("kept", &ClientChange::kept), field("backup", &ClientChange::backup),
                      field("restart", &ClientChange::restart));
};
WENLO_JSON_DEFINE_RECORD(wenlo::ClientChange)

template <>
struct wenlo::json::RecordDef<HabitOption> {
  static constexpr std::string_view name = "HabitOption";
  static constexpr auto fields = std::make_tuple(field("id", &HabitOption::id), field("label", &HabitOption::label),
                                                 field("explanation", &HabitOption::explanation));
};
WENLO_JSON_DEFINE_RECORD(wenlo::HabitOption)

template <>
struct wenlo::json::RecordDef<RepointedClient> {
  static constexpr std::string_view name = "RepointedClient";
  static constexpr auto fields = std::make_tuple(field("name", &RepointedClient::name), field("was", &RepointedClient::was),
                                                 field("restart", &RepointedClient::restart));
};
WENLO_JSON_DEFINE_RECORD(wenlo::RepointedClient)

template <>
struct wenlo::json::RecordDef<McpSetup> {
  static constexpr std::string_view name = "McpSetup";
  static constexpr auto fields = std::make_tuple(field("path", &McpSetup::path), field("found", &McpSetup::found),
                                                 field("config", &McpSetup::config));
};
WENLO_JSON_DEFINE_RECORD(wenlo::McpSetup)

template <>
struct wenlo::json::RecordDef<McpSnippets> {
  static constexpr std::string_view name = "McpSnippets";
  // All four are strings, so the "json" snippet travels as quoted text, not as a nested object.
  static constexpr auto fields = std::make_tuple(field("command", &McpSnippets::command), field("json", &McpSnippets::json),
                                                 field("toml", &McpSnippets::toml), field("cli", &McpSnippets::cli));
};
WENLO_JSON_DEFINE_RECORD(wenlo::McpSnippets)

std::optional<std::int64_t> wenlo::estimate_from_number(double number) {
  using Limits = std::numeric_limits<std::int64_t>;
  // Has to come first: each comparison with NaN is false, so NaN would slip past both bounds below
  // and reach the cast, which is undefined for it.
  if (std::isnan(number)) return std::nullopt;
  // 2^63 is exact as a double; anything at or past it does not fit.
  constexpr double kTop = 9223372036854775808.0;
  // The limit 2^63 - 1 has no exact double and rounds up to 2^63, so testing for "greater than
  // max" would let 2^63 itself through. Positive infinity ends here too.
  if (number >= kTop) return Limits::max();
  // Strictly less, because -2^63 is exactly the smallest 64-bit value and converts as it is.
  // Negative infinity is held at the minimum here.
  if (number < -kTop) return Limits::min();
  // The value now fits, so the cast is defined: 2.9 gives 2 and -2.9 gives -2.
  return static_cast<std::int64_t>(std::trunc(number));
}
