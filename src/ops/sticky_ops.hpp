// Sticky notes: making, saving and filing them as tasks, what a note's
// window loads when it opens, and their pictures.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/base/core_error.hpp"
#include "core/messages/results_work.hpp"
#include "core/model/sticky.hpp"
#include "ops/ops_context.hpp"

namespace wenlo {

// The built-in colour themes, in the order the picker shows them.
extern const std::array<StickyTheme, 8> STICKY_THEMES;

// An empty dark note of the acting user in the active workspace.
Result<Sticky> new_sticky_note(OpsContext& ctx);
Result<Sticky> create_sticky_note(OpsContext& ctx, std::string_view user_id);
// A note's window saving: only what a window changes, over the stamp it
// last saw (`updated_at`); answers the new stamp, Conflict when the note was
// saved since, NotFound when it is gone. Never makes a note.
Result<Timestamp> save_sticky_note(OpsContext& ctx, const Sticky& sticky);
// Filing twice answers the same task.
Result<Issue> file_sticky_as_task(OpsContext& ctx, std::string_view sticky_id);
Result<std::string> ensure_sticky_task(OpsContext& ctx, std::string_view sticky_id, std::string_view user_id);
// A linked task that cannot be loaded opens as none.
Result<StickyBootstrap> sticky_bootstrap_data(OpsContext& ctx, std::string_view sticky_id);
// `data` is strict Base64; too long a text is refused before decoding.
Result<NoteImage> attach_note_picture(OpsContext& ctx, std::string_view sticky_id, std::string_view name,
                                      std::string_view mime, std::string_view data);
Result<std::string> note_picture_data_url(OpsContext& ctx, std::string_view image_id);

}  // namespace wenlo
