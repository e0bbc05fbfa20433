// The shell's file dialogs as commands see them: open one file, save under a
// suggested name, pick a folder. A dialog answers through its callback once,
// on whatever thread the shell runs it; a callback dropped without being
// called means the dialog ended without an answer. Commands never wait on a
// thread of the runtime for it.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace wenlo::commands {

// One named filter of an open dialog: file name extensions without the dot.
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

struct DialogAnswer {
  enum class Kind : unsigned char {
    Chosen,     // `path` is a local path
    Cancelled,  // closed without a choice
    NotLocal,   // a choice with no path on this machine (a remote mount); `path` holds its URI
  };
  Kind kind = Kind::Cancelled;
  std::string path;

  static DialogAnswer chosen(std::string path) { return {Kind::Chosen, std::move(path)}; }
  static DialogAnswer cancelled() { return {Kind::Cancelled, {}}; }
  static DialogAnswer not_local(std::string uri) { return {Kind::NotLocal, std::move(uri)}; }
};

using DialogDone = std::function<void(DialogAnswer)>;

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  virtual void open_file(std::optional<FileFilter> filter, DialogDone done) = 0;
  virtual void save_file(std::string suggested_name, DialogDone done) = 0;
  virtual void pick_folder(DialogDone done) = 0;
};

// Hands a file to the desktop's default handler for its type, without
// waiting for the program it starts; the system's words when it cannot.
class Opener {
 public:
  virtual ~Opener() = default;
  virtual std::expected<void, std::string> open_path(const std::string& absolute_path) = 0;
  // A web page in the default browser, the checked address handed over as
  // one argument (never through a shell).
  virtual std::expected<void, std::string> open_url(const std::string& url) {
    return std::unexpected(std::string("nothing here opens pages"));
  }
};

}  // namespace wenlo::commands
