// The commands that meet the user's files: dialogs answered by a script
// (a path, a cancel, a dialog that goes away, a remote choice), the opener,
// note files and saved attachments, on real files of the test's folder.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>
#include <iterator>

#include <gtest/gtest.h>

#include "commands/command_table.hpp"
#include "commands/scripted_shell.hpp"
#include "host_fixture.hpp"

namespace wenlo::commands {
namespace {

namespace fs = std::filesystem;

constexpr Answer::Kind kValue = Answer::Kind::Value;
constexpr Answer::Kind kError = Answer::Kind::Error;

// Builds the exact text of an error answer. The code goes in unescaped, so it must be a plain
// word; the message passes through the JSON writer, which adds its quotes and escapes. Tests
// compare whole strings, so the key order here matters.
std::string error_json(const char* code, const std::string& message) {
  return R"({"code":")" + std::string(code) + R"(","message":)" + json::to_text(message) + "}";
}

// Each test starts a host with the full command table and a seeded workspace. No scripted dialogs
// or opener are in place until a test calls answer_dialogs or set_shell itself.
class FileCommandsTest : public test::HostFixture {
 protected:
  void SetUp() override {
    start(all_commands());
    seed_workspace();
  }
  // The host's shell for the next calls: these dialog answers, a recording opener.
  void answer_dialogs(std::vector<std::string> answers) {
    // The previous script is destroyed here while the host still holds its pointer until the next
    // line, so call this only when no command is running. A new script also starts an empty
    // request list, which is why tests can look at request 0 after each call.
    dialogs_ = std::make_unique<ScriptedDialogs>(std::move(answers));
    host_->set_shell(dialogs_.get(), &opener_);
  }
  std::string write(const std::string& name, const std::string& bytes) {
    // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
    // before the path is returned.
    std::ofstream(dir_.file(name), std::ios::binary) << bytes;
    return dir_.file(name);
  }
  // A missing file reads as an empty string, so a comparison with the expected content fails
  // rather than throws.
  std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The note always carries one canvas object whose text is HTML, so readers of it must count one
  // object and add "box" to the text.
  std::string note_json(const std::string& title, const std::string& html) {
    return R"({"activeNoteTitle":)" + json::to_text(title) + R"(,"note":{"content":)" + json::to_text(html) +
           R"(,"objects":[{"text":"<b>box</b>"}]}})";
  }
  std::string path_arg(const std::string& path) { return R"({"path":)" + json::to_text(path) + "}"; }

  // The fixture owns the dialogs and the opener; the host is given plain pointers to them.
  std::unique_ptr<ScriptedDialogs> dialogs_;
  RecordingOpener opener_;
};

// -------------------------------------------------------------- pickers

struct PickCase {
  const char* command;
  std::vector<std::string> answers;  // none: no dialogs at all in this program
  Answer::Kind kind;
  // The answer's whole JSON text, quotes included, since it is compared as a string.
  std::string text;
};

TEST_F(FileCommandsTest, PickersAnswerThePathNullOrTheirSentence) {
  // A cancel is a success with the value null, while a dialog that goes away is an error, so a
  // caller can tell the two apart. A remote choice is refused with the picker's own wording: file
  // for notes, folder for repositories.
  const PickCase cases[] = {
      {"pick_note", {"/home/ann/plan.plm"}, kValue, R"("/home/ann/plan.plm")"},
      {"pick_note", {"cancel"}, kValue, "null"},
      {"pick_note", {"lost"}, kError, error_json("internal", "The file picker closed unexpectedly.")},
      {"pick_note", {"sftp://host/plan.plm"}, kError, error_json("internal", "Choose a local file.")},
      {"pick_repository", {"/src/wenlo"}, kValue, R"("/src/wenlo")"},
      {"pick_repository", {"cancel"}, kValue, "null"},
      {"pick_repository", {"lost"}, kError, error_json("internal", "The folder picker closed unexpectedly.")},
      {"pick_repository", {"smb://nas/src"}, kError, error_json("internal", "Choose a local folder.")},
  };
  for (const PickCase& c : cases) {
    answer_dialogs(c.answers);
    // Compared with a count taken just before, because the check is that this one call adds
    // nothing.
    const auto before = nudges();
    Answer a = call(c.command, "{}");
    EXPECT_EQ(a.kind, c.kind) << c.command << " " << c.answers[0] << ": " << a.text;
    EXPECT_EQ(a.text, c.text) << c.command << " " << c.answers[0];
    EXPECT_EQ(nudges(), before) << "no store work, no nudge: " << c.command;
  }
  // One script with two answers serves both calls in turn, so their requests land in one list in
  // call order.
  answer_dialogs({"cancel", "cancel"});
  call("pick_note");
  call("pick_repository");
  const auto asked = dialogs_->requests();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].kind, DialogRequest::Kind::OpenFile);
  // Stops the test before the filter is dereferenced, as the request may carry none.
  ASSERT_TRUE(asked[0].filter);
  EXPECT_EQ(asked[0].filter->name, "Pellam note");
  // The extension is given without its dot.
  EXPECT_EQ(asked[0].filter->extensions, std::vector<std::string>{"plm"});
  EXPECT_EQ(asked[1].kind, DialogRequest::Kind::PickFolder);
}

// No script is installed here. The command must still answer, with the same sentence as a dialog
// that went away, instead of leaving the caller waiting.
TEST_F(FileCommandsTest, WithoutDialogsAPickerEndsUnanswered) {
  EXPECT_EQ(call("pick_note").text, error_json("internal", "The file picker closed unexpectedly."));
}

// Holds every dialog open until the test answers it.
class HeldDialogs : public FileDialogs {
 public:
  void open_file(std::optional<FileFilter>, DialogDone done) override { hold(std::move(done)); }
  void save_file(std::string, DialogDone done) override { hold(std::move(done)); }
  void pick_folder(DialogDone done) override { hold(std::move(done)); }
  // Locked because the test polls this from its own thread while commands may be adding dialogs
  // from others.
  std::size_t open() {
    std::lock_guard lock(mutex_);
    return held_.size();
  }
  // Takes the callbacks out under the lock and runs them after it is released. A callback that
  // opened another dialog would come back into hold() and deadlock on this mutex if it were still
  // locked. The swap also leaves the list empty, so no callback runs twice.
  void answer_all(const std::string& path) {
    std::vector<DialogDone> held;
    {
      std::lock_guard lock(mutex_);
      held.swap(held_);
    }
    for (auto& done : held) done(DialogAnswer::chosen(path));
  }

 private:
  void hold(DialogDone done) {
    std::lock_guard lock(mutex_);
    held_.push_back(std::move(done));
  }
  std::mutex mutex_;
  std::vector<DialogDone> held_;
};

TEST_F(FileCommandsTest, OpenDialogsHoldNoThreadOfTheRuntime) {
  HeldDialogs held;
  host_->set_shell(&held, &opener_);
  // More open dialogs than the runtime has threads.
  std::vector<std::future<Answer>> picks;
  for (int i = 0; i < 4; ++i) {
    // The callback runs after this turn of the loop has ended, so it shares ownership of the
    // promise to keep it alive until then.
    auto answered = std::make_shared<std::promise<Answer>>();
    picks.push_back(answered->get_future());
    host_->dispatch(Call{"pick_repository", "{}", [answered](Answer a) { answered->set_value(std::move(a)); }});
  }
  // A bounded wait: if open dialogs used up the threads, the count would stay below four and the
  // assertion after the loop would fail instead of the test hanging.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (held.open() < 4 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(held.open(), 4u);
  // The value is null because p1 has no folder set. What counts is that the answer arrives while
  // four dialogs are still open.
  EXPECT_EQ(call("project_folder", R"({"projectId":"p1"})").text, "null") << "other calls still run";
  held.answer_all("/src/wenlo");
  for (auto& pick : picks) {
    // Checked before get(), which would block for good on a pick that was never answered.
    ASSERT_EQ(pick.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(pick.get().text, R"("/src/wenlo")");
  }
}

// -------------------------------------------------------------- open_note

TEST_F(FileCommandsTest, OpenNoteOpensOnlyAnExistingRegularNoteFileByAbsolutePath) {
  // No dialog is expected; this call is here to install the recording opener.
  answer_dialogs({});
  const std::string note = write("plan.plm", note_json("Plan", "<p>x</p>"));
  fs::create_directory(dir_.file("folder.plm"));
  // Opening a FIFO for reading normally waits for a writer, and there is none, so a command that
  // simply opened it would hang here.
  ASSERT_EQ(::mkfifo(dir_.file("pipe.plm").c_str(), 0600), 0);
  write("plan.txt", "text");
  const std::string prefix = "Could not open that note: ";
  // Each path fails for one reason. The text file exists and is regular, so only its name can be
  // at fault, while the folder and the pipe have the right extension and so reach the check of the
  // file's type.
  const std::pair<std::string, std::string> refused[] = {
      {"plan.plm", "the path is not absolute"},
      {dir_.file("plan.txt"), "That is not a Pellam note."},
      {dir_.file("gone.plm"), "No such file or directory (os error 2)"},
      {dir_.file("folder.plm"), "not a regular file"},
      {dir_.file("pipe.plm"), "not a regular file"},
  };
  for (const auto& [path, reason] : refused) {
    EXPECT_EQ(call("open_note", path_arg(path)).text, error_json("internal", prefix + reason)) << path;
  }
  // The opener's list builds up over all the refused calls, so one check after the loop covers
  // them together.
  EXPECT_TRUE(opener_.opened().empty()) << "a refused path starts nothing";

  const auto before = nudges();
  Answer opened = call("open_note", path_arg(note));
  EXPECT_EQ(opened.text, "null");
  // The opener gets the path unchanged, and exactly once.
  EXPECT_EQ(opener_.opened(), std::vector<std::string>{note});
  EXPECT_EQ(nudges(), before);
}

// Fails every open with a fixed reason, so the test can see that reason carried into the answer
// behind the command's own prefix.
class FailingOpener : public Opener {
 public:
  std::expected<void, std::string> open_path(const std::string&) override {
    return std::unexpected(std::string("no application handles this file"));
  }
};

TEST_F(FileCommandsTest, OpenNoteSaysWhyTheOpenerFailed) {
  FailingOpener failing;
  // No dialogs are given, because opening a note by path asks the user nothing.
  host_->set_shell(nullptr, &failing);
  // An empty JSON object is enough to reach the opener; the failure must come from there and not
  // from the note's content.
  const std::string note = write("plan.plm", "{}");
  EXPECT_EQ(call("open_note", path_arg(note)).text,
            error_json("internal", "Could not open that note: no application handles this file"));
}

// -------------------------------------------------------------- note files

TEST_F(FileCommandsTest, ReadNoteReadsRegularBoundedFilesOnly) {
  const std::string note = write("plan.plm", note_json(" Plan ", "<p>Ship it</p>"));
  // The title loses its outer spaces and the tags are stripped. The paragraph gives "Ship it", the
  // object gives "box" on a line of its own, and the single object makes the count 1.
  EXPECT_EQ(call("read_note", path_arg(note)).text, R"({"title":"Plan","text":"Ship it\nbox","canvasObjects":1})");

  ASSERT_EQ(::mkfifo(dir_.file("pipe.plm").c_str(), 0600), 0);
  // Past the cap, without writing the bytes: a sparse file.
  ASSERT_EQ(::truncate(write("huge.plm", "x").c_str(), 33 * 1024 * 1024), 0);
  // The cap is 32 * 1024 * 1024 = 33554432 bytes, and the sparse file of 33 MiB is over it. Files
  // that cannot be opened or are too large answer not-found; one that is read but does not parse
  // answers invalid.
  const std::pair<std::string, std::string> failing[] = {
      {dir_.file("gone.plm"), error_json("not-found", "Could not open that file: No such file or directory (os error 2)")},
      {dir_.file("pipe.plm"), error_json("not-found", "Could not open that file: not a regular file")},
      {dir_.file("huge.plm"), error_json("not-found", "Could not open that file: the file is larger than 33554432 bytes")},
      {write("junk.plm", "not json"), error_json("invalid", "That is not a Pellam note.")},
  };
  for (const auto& [path, text] : failing) EXPECT_EQ(call("read_note", path_arg(path)).text, text) << path;
}

TEST_F(FileCommandsTest, NotesAttachToATaskByPathAndTitle) {
  // The title "Plan" differs from the file's name "plan" in case, so the check on the task's title
  // shows it came from the content.
  const std::string note = write("plan.plm", note_json("Plan", ""));
  // Never written to disk: attaching it must still work, with the title taken from the name.
  const std::string unreadable = dir_.file("Later.plm");
  Answer filed = call("task_from_note", R"({"workspaceId":"w1","teamId":"t1","path":)" + json::to_text(note) + "}");
  ASSERT_TRUE(filed.ok()) << filed.text;
  const std::string issue = json::parse(filed.text).value()["id"].get<std::string>();
  EXPECT_NE(filed.text.find(R"("title":"Plan")"), std::string::npos) << filed.text;

  auto attach = [&](const std::string& path) {
    return value_of("attach_note", R"({"issueId":")" + issue + R"(","path":)" + json::to_text(path) + "}");
  };
  // Filing the task has already attached this note. Attaching the same path again must give back
  // the existing attachment, which the id comparison below confirms, and not add a second one.
  const auto again = attach(note);
  const auto missing = attach(unreadable);
  EXPECT_EQ(missing["title"], "Later") << "a file that cannot be read is titled by its name";
  const auto listed = value_of("list_notes", R"({"issueId":")" + issue + R"("})");
  ASSERT_EQ(listed.size(), 2u) << "the note the task came from, attached once";
  EXPECT_EQ(listed[0]["id"], again["id"]);
  EXPECT_EQ(listed[0]["path"], note);

  // This file does not exist either, but the answer speaks of its name: the extension is what gets
  // it refused.
  EXPECT_EQ(call("attach_note", R"({"issueId":")" + issue + R"(","path":"/x/plan.txt"})").text,
            error_json("invalid", "That is not a Pellam note."));
  EXPECT_EQ(call("detach_note", R"({"id":)" + json::to_text(again["id"].get<std::string>()) + "}").text, "null");
  // Detaching an id that matches nothing is also a success, so repeating a detach does no harm.
  // The count below shows that only the first call removed something.
  EXPECT_EQ(call("detach_note", R"({"id":"nothing"})").text, "null");
  EXPECT_EQ(value_of("list_notes", R"({"issueId":")" + issue + R"("})").size(), 1u);
}

// The three refusals cover a wrong extension with valid content, a right extension with no file,
// and a file that is not JSON.
TEST_F(FileCommandsTest, TaskFromNoteChecksThePathBeforeFilingAnything) {
  const std::string json_named = write("plan.json", note_json("Plan", ""));
  const std::pair<std::string, std::string> refused[] = {
      {json_named, error_json("invalid", "That is not a Pellam note.")},
      {dir_.file("gone.plm"), error_json("invalid", "Could not open that: No such file or directory (os error 2)")},
      {write("junk.plm", "{"), error_json("invalid", "That is not a Pellam note.")},
  };
  for (const auto& [path, text] : refused) {
    EXPECT_EQ(call("task_from_note", R"({"workspaceId":"w1","teamId":"t1","path":)" + json::to_text(path) + "}").text,
              text)
        << path;
  }
  // Both tables are counted, since a refusal that came too late could leave a task without its
  // note.
  EXPECT_EQ(query_integer("SELECT count(*) FROM issues"), 0);
  EXPECT_EQ(query_integer("SELECT count(*) FROM note_attachments"), 0);

  // An untitled note is titled by its file name.
  Answer named = call("task_from_note", R"({"workspaceId":"w1","teamId":"t1","path":)" +
                                            json::to_text(write("Roadmap.plm", note_json("", "<p>a</p>"))) + "}");
  EXPECT_NE(named.text.find(R"("title":"Roadmap")"), std::string::npos) << named.text;
}

// -------------------------------------------------------------- attachments

class AttachmentCommandsTest : public FileCommandsTest {
 protected:
  // The base set-up must come first: it starts the host and seeds workspace w1, which the project
  // row names.
  void SetUp() override {
    FileCommandsTest::SetUp();
    exec_sql("INSERT INTO projects (id, workspace_id, name, description, status, position, created_at, updated_at) "
             "VALUES ('p1', 'w1', 'Launch', '', 'planned', 'a0', '2024-01-01 00:00:00+00:00', "
             "'2024-01-01 00:00:00+00:00');");
    // "Hello" in Base64.
    auto added = value_of("attach_file", R"({"kind":"project","targetId":"p1","name":"C:\\docs\\hello.txt",)"
                                         R"("mime":"text/plain","data":"SGVsbG8="})");
    // Kept for the later calls, because the id is assigned when the file is attached.
    id_ = added["id"].get<std::string>();
  }
  // The caller sends a name along with the id, and the default still holds a Windows folder path
  // so that the suggested name has something to strip.
  std::string save_args(const std::string& name = "C:\\docs\\hello.txt") {
    return R"({"id":")" + id_ + R"(","name":)" + json::to_text(name) + "}";
  }
  std::string id_;
};

TEST_F(AttachmentCommandsTest, ListDataAndRemove) {
  const auto listed = value_of("list_attachments", R"({"kind":"project","targetId":"p1"})");
  ASSERT_EQ(listed.size(), 1u);
  // The folders in C:\docs\hello.txt are dropped when the file is attached, not only when it is
  // saved.
  EXPECT_EQ(listed[0]["name"], "hello.txt");
  // The caller sent text/plain, but that type is not what the list reports.
  EXPECT_EQ(listed[0]["mime"], "application/octet-stream");
  // The size counts the decoded bytes: eight Base64 characters ending in one "=" hold five bytes.
  EXPECT_EQ(listed[0]["size"], 5);
  // The order matters: the data is read before the removal and asked for again after it. Unlike
  // detaching a note, removing a file a second time is an error. The kind "Task" with a capital is
  // refused.
  const test::Step steps[] = {
      {"attachment_data", R"({"id":")" + id_ + R"("})", kValue, R"("SGVsbG8=")"},
      {"list_attachments", R"({"kind":"Task","targetId":"p1"})", kError,
       error_json("invalid", "Choose a project or task for this file.")},
      {"remove_attachment", R"({"id":")" + id_ + R"("})", kValue, "null"},
      {"attachment_data", R"({"id":")" + id_ + R"("})", kError, error_json("not-found", "file not found")},
      {"remove_attachment", R"({"id":")" + id_ + R"("})", kError, error_json("not-found", "file not found")},
  };
  expect_steps(steps);
}

struct SaveCase {
  std::string answer;
  Answer::Kind kind;
  std::string text;
  // Whether something exists at the path after the call. For a pipe or a link that was there
  // beforehand, true means it was left in place.
  bool written;
};

TEST_F(AttachmentCommandsTest, SaveAttachmentFollowsTheDialogsAnswer) {
  const std::string target = dir_.file("saved.txt");
  const SaveCase cases[] = {
      {"cancel", kValue, "null", false},
      {"lost", kError, error_json("internal", "The save dialog closed unexpectedly."), false},
      {"sftp://host/saved.txt", kError, error_json("internal", "Choose a local folder."), false},
      {target, kValue, "null", true},
  };
  for (const SaveCase& c : cases) {
    answer_dialogs({c.answer});
    // Clears what an earlier case may have written, so the existence check speaks for this case
    // alone. Removing a file that is not there is no error.
    fs::remove(target);
    // The store job reads the attachment before the dialog opens, so a cancelled or failed save
    // counts one nudge as well, unlike the pickers.
    const auto before = nudges();
    Answer a = call("save_attachment", save_args());
    EXPECT_EQ(a.kind, c.kind) << c.answer << ": " << a.text;
    EXPECT_EQ(a.text, c.text) << c.answer;
    EXPECT_EQ(nudges() - before, 1u) << "one nudge, after the store job: " << c.answer;
    EXPECT_EQ(fs::exists(target), c.written) << c.answer;
  }
  // The case that writes comes last, so its file is still there to be read.
  EXPECT_EQ(read(target), "Hello");
  // Only the file name is suggested, whatever folders the stored name held.
  EXPECT_EQ(dialogs_->requests().at(0).suggested_name, "hello.txt");
  answer_dialogs({"cancel"});
  // The suggestion comes from the name in the call, not from the stored one, and forward slashes
  // are cut just like backslashes.
  call("save_attachment", save_args("a/b/report.pdf"));
  EXPECT_EQ(dialogs_->requests().at(0).suggested_name, "report.pdf");
}

TEST_F(AttachmentCommandsTest, SaveAttachmentReplacesTheChosenFileWhole) {
  // The old text is longer than the five new bytes, so any remains of it would show up after
  // "Hello".
  const std::string target = write("saved.txt", "an older and much longer text");
  ::chmod(target.c_str(), 0640);
  answer_dialogs({target});
  EXPECT_EQ(call("save_attachment", save_args()).text, "null");
  EXPECT_EQ(read(target), "Hello");
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  // The mask drops the file type bits. 0640 also differs from the 0644 a new file gets under the
  // common umask 022, so the match is no accident.
  EXPECT_EQ(info.st_mode & 0777, 0640u) << "a replaced file keeps its permissions";
  // Looks beside the target for names that begin with a dot and the target's name. The saved file
  // itself has no leading dot and does not match.
  for (const auto& e : fs::directory_iterator(dir_.file("")))
    EXPECT_FALSE(e.path().filename().string().starts_with(".saved.txt")) << "a temporary file stayed: " << e.path();
}

TEST_F(AttachmentCommandsTest, SaveAttachmentFailuresWriteNothing) {
  // Unknown id: the store answers, no dialog opens.
  answer_dialogs({dir_.file("never.txt")});
  // The empty request list below proves the order: the attachment is looked up first, and the user
  // is not asked for a place to save something that does not exist.
  EXPECT_EQ(call("save_attachment", R"({"id":"nope","name":"x"})").text, error_json("not-found", "file not found"));
  EXPECT_TRUE(dialogs_->requests().empty());

  // A folder that is not there: the system's words.
  answer_dialogs({dir_.file("no/such/dir/saved.txt")});
  EXPECT_EQ(call("save_attachment", save_args()).text,
            error_json("internal", "No such file or directory (os error 2)"));

  // Stored text that does not decode.
  exec_sql("UPDATE attachments SET data = 'SGVsbG8' WHERE id = '" + id_ + "';");
  answer_dialogs({dir_.file("bad.txt")});
  EXPECT_EQ(call("save_attachment", save_args()).text, error_json("internal", "This file could not be read."));
  // Not even an empty file may be left at the chosen path.
  EXPECT_FALSE(fs::exists(dir_.file("bad.txt")));
}

// The chosen path must name a file on this machine, absent or regular: a
// relative path, a FIFO or a link to a device are refused and left alone.
TEST_F(AttachmentCommandsTest, SaveAttachmentWritesOnlyARegularFileAtAnAbsolutePath) {
  // Opening a FIFO for writing normally waits for a reader, so a command that skipped the type
  // check would hang here.
  ASSERT_EQ(::mkfifo(dir_.file("pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/null", dir_.file("null-link"));
  const auto was = std::filesystem::current_path();
  // A relative path written by mistake would land in the test's folder, where the check looks. The
  // working directory belongs to the whole process, so it is put back after the loop.
  std::filesystem::current_path(dir_.file(""));
  const SaveCase cases[] = {
      {"relative.txt", kError, error_json("internal", "Choose a local folder."), false},
      {dir_.file("pipe"), kError, error_json("internal", "not a regular file"), true},
      {dir_.file("null-link"), kError, error_json("internal", "not a regular file"), true},
  };
  for (const SaveCase& c : cases) {
    answer_dialogs({c.answer});
    Answer a = call("save_attachment", save_args());
    EXPECT_EQ(a.kind, c.kind) << c.answer << ": " << a.text;
    EXPECT_EQ(a.text, c.text) << c.answer;
    // Looks at the link itself and not at what it points to, so a link counts as present in its
    // own right.
    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(c.answer)), c.written) << c.answer;
  }
  std::filesystem::current_path(was);
  // Existence alone would not notice a pipe or link replaced by a regular file of the same name,
  // so the types are checked too.
  EXPECT_EQ(std::filesystem::status(dir_.file("pipe")).type(), std::filesystem::file_type::fifo);
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.file("null-link")));

  // Nor does the suggested name hide its end or name a folder.
  const std::pair<std::string, std::string> suggestions[] = {
      {"..", ""}, {"a/.", ""}, {"invoice\u202Etxt.exe", "invoicetxt.exe"}};
  // Names that are only dots leave nothing to suggest. U+202E turns the reading direction, so
  // "invoice", the mark and "txt.exe" would be shown as "invoiceexe.txt"; with the mark dropped,
  // the true ending is visible.
  for (const auto& [given, suggested] : suggestions) {
    answer_dialogs({"cancel"});
    call("save_attachment", save_args(given));
    EXPECT_EQ(dialogs_->requests().at(0).suggested_name, suggested) << given;
  }
}

// -------------------------------------------------------------- project folders

TEST_F(FileCommandsTest, ProjectFolderIsATrimmedSettingOfThisDevice) {
  // No project p9 exists, as the last step shows, yet its folder can be set and read: the setting
  // does not depend on a project row. A path of spaces and a missing path both clear it.
  const test::Step steps[] = {
      {"set_project_folder", R"({"projectId":"p9","path":"  /src/app  "})", kValue, "null"},
      {"project_folder", R"({"projectId":"p9"})", kValue, R"("/src/app")"},
      {"set_project_folder", R"({"projectId":"p9","path":"   "})", kValue, "null"},
      {"project_folder", R"({"projectId":"p9"})", kValue, "null"},
      {"set_project_folder", R"({"projectId":"p9","path":"/src/app"})", kValue, "null"},
      {"set_project_folder", R"({"projectId":"p9"})", kValue, "null"},
      {"project_folder", R"({"projectId":"p9"})", kValue, "null"},
      {"set_project_description", R"({"id":"p9","text":""})", kError, error_json("not-found", "project not found")},
  };
  expect_steps(steps);
}

}  // namespace
}  // namespace wenlo::commands
