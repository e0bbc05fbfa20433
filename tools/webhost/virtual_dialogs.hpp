// The test host's file dialogs: each answers at once with what a test
// queued through /__test/file-dialog, cancelled when nothing was queued; its
// opener records what it would open and prints it on standard error.
#pragma once

#include "commands/file_dialogs.hpp"
#include "webhost/test_hooks.hpp"

namespace wenlo::webhost {

class VirtualDialogs : public commands::FileDialogs {
 public:
  explicit VirtualDialogs(TestHooks& hooks) : hooks_(hooks) {}
  void open_file(std::optional<commands::FileFilter> filter, commands::DialogDone done) override;
  void save_file(std::string suggested_name, commands::DialogDone done) override;
  void pick_folder(commands::DialogDone done) override;

 private:
  void answer(commands::DialogDone done);
  TestHooks& hooks_;
};

}  // namespace wenlo::webhost
