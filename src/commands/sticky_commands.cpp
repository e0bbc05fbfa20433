// Sticky notes and their pictures. `new_sticky` alone goes beyond its
// store job: it opens the new note's window.
#include <string>

#include "commands/args.hpp"
#include "commands/command_table.hpp"
#include "commands/ops_job.hpp"
#include "commands/sticky_windows.hpp"
#include "core/json/codec.hpp"
#include "core/records/stickies.hpp"
#include "ops/sticky_ops.hpp"

namespace wenlo::commands {

namespace {

Plan new_sticky(Args&) {
  // The plan is a JobThenWindow, not a plain store job, so ops_job cannot build it and the
  // OpsContext is made by hand. The note the job returns is what the window step has to go on.
  return JobThenWindow{[](const JobContext& cx) {
    OpsContext ctx(cx.store, cx.clock);
    return new_sticky_note(ctx);
  }};
}

Plan save_sticky(Args& args) {
  // The whole note comes as one argument and is decoded before the job is built, so the job works
  // on a finished Sticky.
  auto sticky = args.required<Sticky>("sticky");
  return ops_job([=](OpsContext& ctx) { return save_sticky_note(ctx, sticky); });
}

Plan delete_sticky(Args& args) {
  auto id = args.required<std::string>("id");
  // The store and the id select the two-argument overload, not this handler of the same name.
  return ops_job([=](OpsContext& ctx) { return delete_sticky(ctx.store, id); });
}

Plan sticky_bootstrap(Args& args) {
  auto id = args.required<std::string>("id");
  return ops_job([=](OpsContext& ctx) { return sticky_bootstrap_data(ctx, id); });
}

Plan sticky_to_issue(Args& args) {
  auto id = args.required<std::string>("id");
  return ops_job([=](OpsContext& ctx) { return file_sticky_as_task(ctx, id); });
}

Plan note_images(Args& args) {
  auto sticky_id = args.required<std::string>("stickyId");
  return ops_job([=](OpsContext& ctx) { return load_note_images(ctx.store, sticky_id); });
}

Plan attach_note_image(Args& args) {
  auto sticky_id = args.required<std::string>("stickyId");
  auto name = args.required<std::string>("name");
  auto mime = args.required<std::string>("mime");
  auto data = args.required<std::string>("data");
  // The picture travels as text in `data`, and [=] copies all of it into the job along with its
  // name and type.
  return ops_job([=](OpsContext& ctx) { return attach_note_picture(ctx, sticky_id, name, mime, data); });
}

Plan note_image_data_url(Args& args) {
  auto id = args.required<std::string>("id");
  return ops_job([=](OpsContext& ctx) { return note_picture_data_url(ctx, id); });
}

Plan remove_note_image(Args& args) {
  auto id = args.required<std::string>("id");
  return ops_job([=](OpsContext& ctx) { return delete_note_image(ctx.store, id); });
}

// The note windows' own commands: on the window's thread, no store.
Plan sticky_focus_lost(Args&) {
  // A WindowStep gets the windows and no store, and builds its Answer itself: "null" is the JSON
  // text for a call with nothing to report.
  return WindowStep{[](StickyWindows& windows) {
    windows.dismiss_stickies_if_unfocused();
    return Answer::value("null");
  }};
}

Plan close_sticky_window(Args& args) {
  auto label = args.required<std::string>("label");
  // The label is copied into the step, which runs after this function has returned.
  return WindowStep{[label](StickyWindows& windows) {
    // The main window is never taken away by a note's request.
    if (is_sticky_label(label)) windows.close_sticky_by_label(label);
    // A label that is not a note's closes nothing and still answers null, so the caller cannot
    // tell the two cases apart.
    return Answer::value("null");
  }};
}

Plan visible_sticky_windows(Args&) {
  // The frames are turned into JSON text here because a window step returns a ready Answer,
  // whereas the store handlers above return the operation's result as it is.
  return WindowStep{[](StickyWindows& windows) { return Answer::value(json::to_text(windows.visible_sticky_frames())); }};
}

// The kind must fit the plan: the three handlers that return a WindowStep are Sync, and those that
// start with a store job are Async, new_sticky included although it ends at a window.
constexpr Command kStickyCommands[] = {
    {"new_sticky", CommandKind::Async, new_sticky},
    {"save_sticky", CommandKind::Async, save_sticky},
    {"delete_sticky", CommandKind::Async, delete_sticky},
    {"sticky_bootstrap", CommandKind::Async, sticky_bootstrap},
    {"sticky_to_issue", CommandKind::Async, sticky_to_issue},
    {"note_images", CommandKind::Async, note_images},
    {"attach_note_image", CommandKind::Async, attach_note_image},
    {"note_image_data_url", CommandKind::Async, note_image_data_url},
    {"remove_note_image", CommandKind::Async, remove_note_image},
    {"sticky_focus_lost", CommandKind::Sync, sticky_focus_lost},
    {"close_sticky_window", CommandKind::Sync, close_sticky_window},
    {"visible_sticky_windows", CommandKind::Sync, visible_sticky_windows},
};

}  // namespace

std::span<const Command> sticky_commands() { return kStickyCommands; }

}  // namespace wenlo::commands
