/*
 * Connects an assistant to Wenlo or disconnects it by changing its configuration file, and words
 * the outcome for the user. Under one lock, each pass reads the file, edits the text in memory,
 * hands old and new text to the careful write, then checks what was read back. A pass that finds
 * the file changed meanwhile gives no result and the next starts from a fresh read, up to
 * `kEditTries` passes. The setup snippet for adding the entry by hand is built separately and
 * writes nothing.
 */
#include "core/integrations/assistants.hpp"
#include "core/integrations/careful_write.hpp"
#include "core/integrations/server_entry.hpp"
#include "core/json/text_writer.hpp"

namespace wenlo::integrations {

namespace {

// One other server is named, more are counted: "git" alone gives ", alongside git.", while three
// give ", alongside 3 other servers."
std::string connect_sentence(const AiClientSpec& client, const EntryEdit& edit) {
  std::string said = "Wenlo " + std::string(edit.existed ? "updated" : "added") + " in " + std::string(client.name);
  if (edit.others.size() == 1) return said + ", alongside " + edit.others.front() + ".";
  if (edit.others.size() > 1) return said + ", alongside " + std::to_string(edit.others.size()) + " other servers.";
  return said + ".";
}

// Both kinds arise before anything is written, so either sentence can say the file was left as it
// was.
std::string refusal_sentence(const AiClientSpec& client, const std::filesystem::path& file, const EntryEditError& e) {
  if (e.kind == EntryEditError::Kind::Unreadable)
    return "Wenlo left " + std::string(client.name) + " alone: it could not read " + shown(file) + ". (" + e.text +
           ") Add the entry by hand, or fix the file and try again.";
  return "Wenlo stopped before writing: the result would have been worse than what is there (" + e.text + "). " +
         shown(file) + " is untouched.";
}

// One pass of the edit: none when the file changed under it and the edit
// has to start over.
std::optional<std::expected<ClientChange, std::string>> edit_once(const AssistantPlace& place,
                                                                  const AiClientSpec& client,
                                                                  const std::filesystem::path& file,
                                                                  std::string_view command, EntryChange change) {
  bool connect = change == EntryChange::Connect;
  auto before = place.files->read(file);
  if (before.unreadable())
    return std::unexpected(refusal_sentence(client, file, {EntryEditError::Kind::Unreadable, before.error}));
  // Connecting goes on without a file, but a removal is already done and counts as success. The
  // removal below dereferences `before.text`, so this return has to come first.
  if (!connect && !before.exists)
    return ClientChange{true, std::string(client.name) + " had no configuration, so there was nothing to remove.", {},
                        std::nullopt, std::nullopt};
  auto edit = connect ? edit_server_entry(before.text, client.format, command)
                      : remove_server_entry(*before.text, client.format);
  if (!edit) return std::unexpected(refusal_sentence(client, file, edit.error()));

  auto written = careful_write(place, {file, before.text, edit->text, "", "could not read it back"});
  if (!written) {
    // The edit was made from text that is now stale; the empty optional asks for another pass,
    // unlike an error, which ends the loop.
    if (written.error().changed_meanwhile) return std::nullopt;
    return std::unexpected(std::move(written.error().sentence));
  }
  // The text read back is usually the very text just edited and checked.
  std::optional<std::string> intended = connect ? std::optional<std::string>(command) : std::nullopt;
  // Text that came back different is judged by its "wenlo" command alone: after connecting with
  // "/opt/wenlo-mcp", a reformatted file still holding that command passes, one holding another is
  // restored.
  auto now = written->read_back == edit->text ? intended : installed_server_command(written->read_back, client.format);
  bool verified = now == intended;
  if (!verified) return std::unexpected(restore_config_file(place, file, before.text));

  // Braced initialisers run left to right, so the sentence reads `others` before the next field
  // moves it away.
  ClientChange out{true, connect ? connect_sentence(client, *edit) : "Wenlo removed itself from " + std::string(client.name) + ".",
                   std::move(edit->others), std::nullopt, std::string(client.restart_hint)};
  if (written->backup) out.backup = shown(*written->backup);
  return out;
}

}  // namespace

std::expected<ClientChange, std::string> write_client_server_entry(const AssistantPlace& place, std::string_view id,
                                                                   std::string_view command, EntryChange change) {
  auto client = find_ai_client(id);
  if (!client) return std::unexpected(client.error());
  auto file = client_config_path(place, **client);
  if (!file) return std::unexpected("Wenlo could not work out where your home directory is.");
  // Held across all passes, so other holders of this lock cannot write between a read and its
  // retry.
  std::lock_guard lock(assistant_files_lock());
  for (int attempt = 0; attempt < kEditTries; ++attempt) {
    // A refusal also fills the optional, so it returns at once and is not retried.
    if (auto done = edit_once(place, **client, *file, command, change)) return std::move(*done);
  }
  return std::unexpected(kept_changing_sentence((*client)->name, *file));
}

McpSetup mcp_server_entry(const AssistantPlace& place) {
  McpSetup out{"wenlo-mcp", false, {}};
  // The server is looked for beside the running program; without a known folder, `found` stays
  // false.
  if (place.exe && place.exe->has_parent_path()) {
    auto server = place.exe->parent_path() / "wenlo-mcp";
    out.path = shown(server);
    out.found = place.files->exists(server);
  }
  std::string quoted;
  // Adds the quotes and escapes, so a path with a backslash still gives valid JSON: C:\w becomes
  // "C:\\w".
  json::TextWriter::append_string(quoted, out.path);
  out.config = "{\n  \"mcpServers\": {\n    \"wenlo\": {\n      \"command\": " + quoted + "\n    }\n  }\n}";
  return out;
}

}  // namespace wenlo::integrations
