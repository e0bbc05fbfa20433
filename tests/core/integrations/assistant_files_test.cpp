// Changing assistants' files on disk: sentences, backups, modes, links,
// refusals that leave the file alone, and a failure at every step.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "core/integrations/assistants.hpp"
#include "core/integrations/careful_write.hpp"
#include "core/integrations/server_entry.hpp"
#include "core/integrations/home_fixture.hpp"

namespace wenlo::integrations {
namespace {

namespace fs = std::filesystem;
// Claude Code's file sits directly in the home folder, so its backups land there too, where
// backups() counts them.
constexpr const char* kClaudeCode = ".claude.json";
// Has to match the instant that HomeFixture::place fixes, 1741944605, written out in UTC. Backup
// names are built from it, so changing one without the other breaks the expected paths.
constexpr const char* kStamp = "20250314-093005";

// Shared helpers for running the real write functions against the temporary home. Since the clock
// stands still, every backup within a test gets the same stamp.
class AssistantFiles : public test::HomeFixture {
 protected:
  // A sibling of the bin/wenlo program that place() names. Nothing creates this file until a test
  // puts it there, and connecting works without it.
  std::string server() const { return (home() / "bin/wenlo-mcp").string(); }
  // The layer is passed by pointer, so a FaultyFiles handed in here must outlive the call.
  std::expected<ClientChange, std::string> connect(const std::string& id, const FileLayer* files = &system_files()) {
    return write_client_server_entry(place(files), id, server(), EntryChange::Connect);
  }
  std::expected<ClientChange, std::string> disconnect(const std::string& id) {
    return write_client_server_entry(place(), id, "", EntryChange::Disconnect);
  }
  // Looks only at the direct children of home, because directory_iterator does not descend.
  // Backups beside files in .codex or .claude are not part of the number. Each comparison adds 0
  // or 1.
  std::size_t backups() const {
    std::size_t found = 0;
    for (const auto& entry : fs::directory_iterator(home()))
      found += entry.path().filename().string().find("wenlo-backup") != std::string::npos;
    return found;
  }
};

TEST_F(AssistantFiles, ConnectSentences) {
  struct Case {
    std::string before;
    std::string said;
    std::vector<std::string> kept;
  };
  // The sentence depends on the other servers: none are left out, one is named, two are counted.
  // An entry of Wenlo's own turns "added" into "updated" and does not appear in kept.
  const Case cases[] = {
      {"{}", "Wenlo added in Claude Code.", {}},
      {R"({"mcpServers":{"a":{}}})", "Wenlo added in Claude Code, alongside a.", {"a"}},
      {R"({"mcpServers":{"a":{},"b":{}}})", "Wenlo added in Claude Code, alongside 2 other servers.", {"a", "b"}},
      {R"({"mcpServers":{"wenlo":{"command":"/old"}}})", "Wenlo updated in Claude Code.", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    // Without a fresh home, the backup of the previous case would still hold this stamp and the
    // next one would get a numbered suffix. put() creates the folder again.
    fs::remove_all(home());
    put(kClaudeCode, c.before);
    auto change = connect("claude-code");
    ASSERT_TRUE(change) << change.error();
    EXPECT_EQ(change->said, c.said);
    EXPECT_EQ(change->kept, c.kept);
    EXPECT_EQ(change->restart, "Start a new Claude Code session.");
    // The .json extension is dropped here: .claude.json gives
    // .claude.wenlo-backup-20250314-093005.
    EXPECT_EQ(change->backup, (home() / (std::string(".claude.wenlo-backup-") + kStamp)).string());
    EXPECT_EQ(text_at(*change->backup), c.before);
    EXPECT_EQ(installed_server_command(text_of(kClaudeCode), ConfigFormat::Json), server());
  }
}

TEST_F(AssistantFiles, BackupsArePrivateAndNeverReplaced) {
  put(kClaudeCode, R"({"mcpServers":{"a":{"env":{"KEY":"secret"}}}})");
  // Set explicitly so that the result does not hang on the umask, and so that the file's mode
  // differs from the 0600 expected of its backup.
  fs::permissions(home() / kClaudeCode, fs::perms(0644));
  auto first = connect("claude-code");
  auto second = connect("claude-code");
  ASSERT_TRUE(first && second);
  // The second run finds the entry that the first one wrote, hence "updated", while a is still
  // there.
  EXPECT_EQ(second->said, "Wenlo updated in Claude Code, alongside a.");
  EXPECT_NE(first->backup, second->backup);
  // Both runs share one stamp, so the name is already taken the second time and "-2" is added. The
  // first backup must keep the original text.
  EXPECT_TRUE(second->backup->ends_with(std::string(kStamp) + "-2"));
  EXPECT_EQ(text_at(*first->backup), R"({"mcpServers":{"a":{"env":{"KEY":"secret"}}}})");
  EXPECT_EQ(mode_of(*first->backup), 0600u);
  EXPECT_EQ(mode_of(home() / kClaudeCode), 0644u) << "the file keeps its mode";
}

TEST_F(AssistantFiles, NewFileIsPrivateAndALinkStaysALink) {
  auto made = connect("codex");
  ASSERT_TRUE(made) << made.error();
  // There was no file before, so there is nothing to back up.
  EXPECT_EQ(made->backup, std::nullopt);
  EXPECT_EQ(mode_of(home() / ".codex/config.toml"), 0600u);

  put("dotfiles/gemini.json", R"({"theme":"dark"})");
  fs::create_directories(home() / ".gemini");
  // Replacing the path itself would leave a regular file where the link was and the dotfiles copy
  // unchanged. The checks below need both: the link still a link, and its target holding the
  // entry.
  fs::create_symlink(home() / "dotfiles/gemini.json", home() / ".gemini/settings.json");
  ASSERT_TRUE(connect("gemini-cli"));
  EXPECT_TRUE(fs::is_symlink(home() / ".gemini/settings.json"));
  EXPECT_EQ(installed_server_command(text_of("dotfiles/gemini.json"), ConfigFormat::Json), server());
}

TEST_F(AssistantFiles, RefusalsLeaveTheFileUntouched) {
  struct Case {
    const char* file;
    std::string before;
    const char* id;
    bool connect;
    std::string said;
  };
  auto path = [&](const char* f) { return (home() / f).string(); };
  // Each file breaks a different rule: JSON whose root is an array, bytes that cannot occur in
  // UTF-8, and valid TOML where mcp_servers is a string. The middle case disconnects, as removal
  // must refuse just as adding does.
  const Case cases[] = {
      {kClaudeCode, "[]", "claude-code", true,
       "Wenlo left Claude Code alone: it could not read " + path(kClaudeCode) +
           ". (the file is not a JSON object) Add the entry by hand, or fix the file and try again."},
      {kClaudeCode, "\xff\xfe{}", "claude-code", false,
       "Wenlo left Claude Code alone: it could not read " + path(kClaudeCode) +
           ". (the file is not valid UTF-8) Add the entry by hand, or fix the file and try again."},
      {".codex/config.toml", "mcp_servers = 'x'\n", "codex", true,
       "Wenlo left Codex alone: it could not read " + path(".codex/config.toml") +
           ". (mcp_servers is not a table) Add the entry by hand, or fix the file and try again."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    put(c.file, c.before);
    auto change = c.connect ? connect(c.id) : disconnect(c.id);
    ASSERT_FALSE(change);
    EXPECT_EQ(change.error(), c.said);
    EXPECT_EQ(text_of(c.file), c.before);
  }
  auto unknown = connect("cursor");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "Wenlo does not know how to connect to cursor.");
  // A place with no home cannot yield any path, so the call has to return an error rather than
  // build one.
  auto homeless = write_client_server_entry(AssistantPlace{std::nullopt, std::nullopt, {}}, "codex", "/x", EntryChange::Connect);
  EXPECT_EQ(homeless.error(), "Wenlo could not work out where your home directory is.");
}

// No file of an assistant's can block the reading or make it endless: a
// FIFO, a device and an oversized file are unreadable, and nothing is written.
TEST_F(AssistantFiles, OnlyRegularFilesOfBoundedSizeAreRead) {
  struct Case {
    const char* name;
    const char* file;
    const char* id;
    // Creates the odd file at the given path; the folder above it must already exist.
    std::function<void(const fs::path&)> make;
    std::string why;
  };
  // Opening a FIFO with no writer blocks, and /dev/zero never ends, so a reader that skips the
  // file type check would hang here rather than fail an expectation.
  const Case cases[] = {
      {"fifo", kClaudeCode, "claude-code", [](const fs::path& at) { ::mkfifo(at.c_str(), 0600); }, "not a regular file"},
      {"device", ".codex/config.toml", "codex",
       [](const fs::path& at) { fs::create_symlink("/dev/zero", at); }, "not a regular file"},
      {"too large", ".codex/config.toml", "codex",
       [](const fs::path& at) {
         std::ofstream(at) << "x = 1\n";
         // One byte past the limit: 16 << 20 is 16777216, plus 1 is 16777217. Resizing extends the
         // file without writing all those bytes from here.
         fs::resize_file(at, (std::uintmax_t{16} << 20) + 1);
       },
       "the file is larger than 16777216 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(home());
    // The make functions do not create folders as put() does, so this has to come first.
    fs::create_directories((home() / c.file).parent_path());
    c.make(home() / c.file);
    // Listing the statuses and connecting both read the file, so each must come back and report it
    // as unreadable.
    const auto statuses = ai_client_statuses(place());
    const auto status = std::ranges::find_if(statuses, [&](const auto& s) { return s.id == c.id; });
    ASSERT_NE(status, statuses.end());
    EXPECT_TRUE(status->unreadable);
    auto change = connect(c.id);
    ASSERT_FALSE(change);
    EXPECT_NE(change.error().find("(" + c.why + ")"), std::string::npos) << change.error();
    EXPECT_EQ(backups(), 0u);
  }
}

TEST_F(AssistantFiles, UnreadableForPermissionsWhenNotRoot) {
  // Permission bits do not stop root from reading, so the refusal could not be provoked.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  put(kClaudeCode, "{}");
  fs::permissions(home() / kClaudeCode, fs::perms::none);
  auto change = disconnect("claude-code");
  ASSERT_FALSE(change);
  EXPECT_TRUE(change.error().starts_with("Wenlo left Claude Code alone"));
}

TEST_F(AssistantFiles, Disconnect) {
  // Removing from a client without a file counts as success, and there is no restart hint because
  // nothing changed.
  auto none = disconnect("codex");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->said, "Codex had no configuration, so there was nothing to remove.");
  EXPECT_EQ(none->restart, std::nullopt);
  put(".codex/config.toml", "# mine\n[mcp_servers.wenlo]\ncommand = \"w\"\n\n[mcp_servers.a]\ncommand = \"a\"\n");
  auto removed = disconnect("codex");
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_EQ(removed->said, "Wenlo removed itself from Codex.");
  EXPECT_EQ(removed->kept, std::vector<std::string>{"a"});
  // Only the header and command lines of Wenlo's table go. The comment above, the blank line after
  // it and the other table stay byte for byte.
  EXPECT_EQ(text_of(".codex/config.toml"), "# mine\n\n[mcp_servers.a]\ncommand = \"a\"\n");
}

// A file layer that fails the step a test names, otherwise the real one.
class FaultyFiles : public FileLayer {
 public:
  // Mismatch and Restore both make the read after the write come back wrong; Restore then also
  // fails the attempt to put the original back. The two Changed faults imitate another program
  // writing to the file.
  enum class Fault { None, Backup, Folder, Write, ReadBack, Mismatch, Restore, ChangedOnce, ChangedAlways };
  explicit FaultyFiles(Fault fault) : fault_(fault) {}

  // Read faults wait for wrote_, so the first read, on which the edit is based, is always the real
  // one.
  FileText read(const path& file) const override {
    auto text = FileLayer::read(file);
    if (wrote_ && fault_ == Fault::ReadBack) return FileText{true, std::nullopt, "injected read failure"};
    // Only text that was really read is swapped for "{}", so a missing file still reads as
    // missing.
    if (wrote_ && (fault_ == Fault::Mismatch || fault_ == Fault::Restore) && text.text) text.text = "{}";
    return text;
  }
  std::expected<bool, std::string> create_new(const path& file, std::string_view text) const override {
    if (fault_ == Fault::Backup) return std::unexpected("injected backup failure");
    return FileLayer::create_new(file, text);
  }
  std::expected<void, std::string> make_folders(const path& folder) const override {
    if (fault_ == Fault::Folder) return std::unexpected("injected folder failure");
    return FileLayer::make_folders(folder);
  }
  std::expected<Replaced, std::string> replace(const path& file, std::string_view text,
                                               const std::optional<std::string>* expected) const override {
    if (fault_ == Fault::Write) return std::unexpected("injected write failure");
    // Once a write has succeeded, a further replace is the one that restores the original.
    if (wrote_ && fault_ == Fault::Restore) return std::unexpected("injected restore failure");
    // Writes other text just before the real replace compares the file with what the caller
    // expects, so that comparison fails. The rising n makes each intrusion differ from the text
    // the caller has just read again. Calls without an expected text are not disturbed.
    if (expected && (fault_ == Fault::ChangedAlways || (fault_ == Fault::ChangedOnce && changes_ == 0)))
      FileLayer::replace(file, R"({"mcpServers":{"theirs":{}},"n":)" + std::to_string(++changes_) + "}");
    auto done = FileLayer::replace(file, text, expected);
    // A replace that was refused because the file had changed does not count, so the faults that
    // follow a write stay off until one has really happened.
    if (done && *done == Replaced::Done) wrote_ = true;
    return done;
  }

 private:
  Fault fault_;
  // Mutable because the overrides are const. Neither this nor changes_ is ever reset, so each case
  // needs its own object.
  mutable bool wrote_ = false;
  mutable int changes_ = 0;
};

TEST_F(AssistantFiles, EveryStepCanFail) {
  using F = FaultyFiles::Fault;
  const std::string before = R"({"mcpServers":{"a":{}}})";
  const std::string file = (home() / kClaudeCode).string();
  struct Case {
    F fault;
    std::string said;  // empty: success
    std::string after; // empty: the file holds the new entry
    std::size_t backups;  // only a write that took place keeps its backup
  };
  // The n of 4 in the last row counts the attempts: each one meets a new intrusion, so the file
  // ends with the fourth. A different number of attempts changes that value. After ReadBack and
  // Restore the new entry stays in the file, while Mismatch gets the original back; all three keep
  // their backup.
  const Case cases[] = {
      {F::Backup, "Wenlo could not make a backup, so it changed nothing: injected backup failure", before, 0},
      {F::Folder, "Wenlo could not make " + home().string() + ": injected folder failure", before, 0},
      {F::Write, "Wenlo could not write " + file + ": injected write failure", before, 0},
      {F::ReadBack, "Wenlo wrote " + file + " and could not read it back: injected read failure", "", 1},
      {F::Mismatch, "Wenlo wrote " + file + " and it did not read back as expected, so the original was restored.", before,
       1},
      {F::Restore,
       "Wenlo wrote " + file + " and it did not read back as expected. Putting it back also failed: injected restore "
       "failure. Check that file — it may be left as Wenlo wrote it.", "", 1},
      {F::ChangedAlways,
       "Claude Code kept changing " + file + " while Wenlo was writing it, so Wenlo changed nothing. Try again in a moment.",
       R"({"mcpServers":{"theirs":{}},"n":4})", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    fs::remove_all(home());
    put(kClaudeCode, before);
    FaultyFiles files(c.fault);
    auto change = connect("claude-code", &files);
    ASSERT_FALSE(change);
    EXPECT_EQ(change.error(), c.said);
    // An empty after cannot be compared as text, so the entry itself is looked up.
    if (c.after.empty())
      EXPECT_EQ(installed_server_command(text_of(kClaudeCode), ConfigFormat::Json), server());
    else
      EXPECT_EQ(text_of(kClaudeCode), c.after);
    EXPECT_EQ(backups(), c.backups);
  }
}

TEST_F(AssistantFiles, AChangeMeanwhileIsEditedAgainNotClobbered) {
  put(kClaudeCode, R"({"mcpServers":{"a":{}}})");
  FaultyFiles files(FaultyFiles::Fault::ChangedOnce);
  auto change = connect("claude-code", &files);
  ASSERT_TRUE(change) << change.error();
  // The intrusion replaced the whole file, so a is gone before the second attempt. The edit must
  // start from the new text and keep theirs, not bring back a from the first read.
  EXPECT_EQ(change->kept, std::vector<std::string>{"theirs"});
  EXPECT_EQ(server_entry_names(text_of(kClaudeCode), ConfigFormat::Json), (std::vector<std::string>{"theirs", "wenlo"}));
  // The abandoned first attempt must leave no backup behind.
  EXPECT_EQ(backups(), 1u);
}

TEST_F(AssistantFiles, ANewFileThatFailsItsCheckIsRemoved) {
  FaultyFiles files(FaultyFiles::Fault::Mismatch);
  auto change = connect("claude-code", &files);
  ASSERT_FALSE(change);
  // With no original to restore, undoing the write means deleting the file.
  EXPECT_TRUE(change.error().ends_with("so the file it had created was removed."));
  EXPECT_FALSE(fs::exists(home() / kClaudeCode));
}

TEST_F(AssistantFiles, Habits) {
  std::vector<std::string> check = {"checkFirst"};
  auto made = write_client_habits(place(), "claude-code", check);
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(made->said, "Claude Code will follow one Wenlo habit.");
  EXPECT_EQ(made->backup, std::nullopt);
  auto again = write_client_habits(place(), "claude-code", check);
  // The same habits give the same text, so nothing is written and no restart is suggested.
  EXPECT_EQ(again->said, "Nothing to change.");
  EXPECT_EQ(again->restart, std::nullopt);

  // The unknown name is dropped without an error: three are passed, and the sentence counts 2.
  std::vector<std::string> two = {"fileFindings", "checkFirst", "bogus"};
  auto more = write_client_habits(place(), "claude-code", two);
  ASSERT_TRUE(more);
  EXPECT_EQ(more->said, "Claude Code will follow 2 Wenlo habits.");
  // Unlike the backup of .claude.json, this one keeps its extension, after the stamp.
  EXPECT_EQ(more->backup, (home() / (std::string(".claude/CLAUDE.wenlo-backup-") + kStamp + ".md")).string());

  // An empty list takes the managed block out. The file held nothing else, so no text remains.
  auto off = write_client_habits(place(), "claude-code", {});
  EXPECT_EQ(off->said, "Wenlo removed its notes from Claude Code.");
  EXPECT_EQ(text_of(".claude/CLAUDE.md"), "");
  EXPECT_EQ(write_client_habits(place(), "claude-desktop", check).error(),
            "Claude Desktop does not read a standing instructions file, so there is nothing to set.");

  // A begin marker without an end marker gives no limit to the block, and the lines after it may
  // be the user's own, so the file is refused unchanged.
  put(".codex/AGENTS.md", "mine\n<!-- wenlo:begin -->\nmy own notes\n");
  auto stray = write_client_habits(place(), "codex", check);
  ASSERT_FALSE(stray);
  EXPECT_TRUE(stray.error().starts_with("Wenlo left " + (home() / ".codex/AGENTS.md").string() + " alone"));
  EXPECT_EQ(text_of(".codex/AGENTS.md"), "mine\n<!-- wenlo:begin -->\nmy own notes\n");
  // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is not a continuation byte.
  put(".gemini/GEMINI.md", "\xc3\x28");
  EXPECT_FALSE(write_client_habits(place(), "gemini-cli", check));
  EXPECT_EQ(text_of(".gemini/GEMINI.md"), "\xc3\x28");
}

TEST_F(AssistantFiles, StatusOfEachClient) {
  put(".config/Claude/claude_desktop_config.json", R"({"mcpServers":{"wenlo":{"command":"/old/wenlo-mcp"}}})");
  put(kClaudeCode, "[]");
  put(".codex/config.toml", "[mcp_servers.wenlo]\ncommand = \"" + server() + "\"\n");
  put(".codex/AGENTS.md", upsert_managed_block(std::nullopt, std::vector<Habit>{Habit::BranchNames}));
  auto all = ai_client_statuses(place());
  // The checks below go by position, so they rely on the order Claude Desktop, Claude Code, Codex,
  // Gemini CLI.
  ASSERT_EQ(all.size(), 4u);
  EXPECT_TRUE(all[0].installed);
  EXPECT_FALSE(all[0].connected);
  // An entry that runs some other command does not count as connected; that command is reported
  // instead.
  EXPECT_EQ(all[0].stale_command, "/old/wenlo-mcp");
  EXPECT_EQ(all[0].instructions_path, std::nullopt);
  EXPECT_EQ(all[1].unreadable, "the file is not a JSON object");
  // Connected means the command in the file equals server(); the program itself does not exist in
  // this test.
  EXPECT_TRUE(all[2].connected);
  EXPECT_EQ(all[2].habits, std::vector<std::string>{"branchNames"});
  EXPECT_FALSE(all[3].installed);
  EXPECT_EQ(all[3].config_path, (home() / ".gemini/settings.json").string());
  // A missing file is not an unreadable one: the path is still reported, with no reason beside it.
  EXPECT_EQ(all[3].unreadable, std::nullopt);
}

TEST_F(AssistantFiles, RepointOnlyInAnInstalledBuildWithTheServerThere) {
  put(".config/Claude/claude_desktop_config.json", R"({"mcpServers":{"wenlo":{"command":"/old/wenlo-mcp"}}})");
  // The array root makes this file unreadable, so it is passed over although it mentions an old
  // command. That is why only one client moves below.
  put(kClaudeCode, R"([{"mcpServers":{"wenlo":{"command":"/old"}}}])");
  // The last argument says whether this is an installed build. Both that and an existing server
  // file are needed, and the two calls here each lack one.
  EXPECT_TRUE(repoint_connectors(place(), server(), false).empty());
  EXPECT_TRUE(repoint_connectors(place(), server(), true).empty()) << "no server file yet";
  put("bin/wenlo-mcp", "");
  auto moved = repoint_connectors(place(), server(), true);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].name, "Claude Desktop");
  EXPECT_EQ(moved[0].was, "/old/wenlo-mcp");
  EXPECT_EQ(moved[0].restart, "Quit Claude Desktop completely and open it again.");
  EXPECT_TRUE(repoint_connectors(place(), server(), true).empty()) << "now connected";
}

TEST_F(AssistantFiles, ServerProgramAndSnippets) {
  auto setup = mcp_server_entry(place());
  EXPECT_EQ(setup.path, server());
  EXPECT_FALSE(setup.found);
  put("bin/wenlo-mcp", "");
  EXPECT_TRUE(mcp_server_entry(place()).found);
  // With no program path to start from, the bare name is left.
  EXPECT_EQ(mcp_server_entry(AssistantPlace{}).path, "wenlo-mcp");

  auto odd = place();
  // Covers the three kinds of character JSON must escape: a quote, a backslash and a control byte.
  // The hex escape ends at the slash, which is not a hex digit.
  odd.exe = "/opt/my \"w\"\\\x01/wenlo";
  EXPECT_EQ(mcp_server_entry(odd).config,
            "{\n  \"mcpServers\": {\n    \"wenlo\": {\n      \"command\": \"/opt/my \\\"w\\\"\\\\\\u0001/wenlo-mcp\"\n    }\n  }\n}");
  struct Case {
    std::string path;
    std::string cli;
  };
  // A plain path stays bare, while a space or shell syntax brings single quotes, inside which $( )
  // is not run. A single quote cannot appear within them, so it becomes '\'': close, escaped
  // quote, reopen.
  const Case cases[] = {
      {"/usr/bin/wenlo-mcp", "claude mcp add wenlo -- /usr/bin/wenlo-mcp"},
      {"/home/a b/wenlo-mcp", "claude mcp add wenlo -- '/home/a b/wenlo-mcp'"},
      {"/x/$(rm -rf ~)/it's", "claude mcp add wenlo -- '/x/$(rm -rf ~)/it'\\''s'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ("claude mcp add wenlo -- " + shell_quoted(c.path), c.cli);
  }
  auto snippets = mcp_install_snippets(place());
  EXPECT_EQ(snippets.command, server());
  EXPECT_EQ(snippets.toml, "[mcp_servers.wenlo]\ncommand = \"" + server() + "\"\n");
}

}  // namespace
}  // namespace wenlo::integrations
