#include "webhost/virtual_dialogs.hpp"

#include "commands/scripted_shell.hpp"

namespace wenlo::webhost {

void VirtualDialogs::open_file(std::optional<commands::FileFilter>, commands::DialogDone done) {
  answer(std::move(done));
}

void VirtualDialogs::save_file(std::string, commands::DialogDone done) { answer(std::move(done)); }

void VirtualDialogs::pick_folder(commands::DialogDone done) { answer(std::move(done)); }

// A queued text reads as `wenlo-dev call --dialog` reads it ("cancel",
// "lost", a URI, a path); an empty one or none cancels.
void VirtualDialogs::answer(commands::DialogDone done) {
  auto queued = hooks_.take_dialog_answer();
  if (!queued || queued->empty()) return done(commands::DialogAnswer::cancelled());
  if (auto answer = commands::dialog_answer_of(*queued)) done(std::move(*answer));
}

}  // namespace wenlo::webhost
