/*
 * Chooses between bringing put-away notes back and opening a fresh one, while Summoner wraps that
 * choice in a lock, the lookup of the local user and the logging of failures.
 */
#include "core/records/stickies.hpp"
#include "stickies/summon.hpp"

#include <algorithm>

#include "core/base/try.hpp"
#include "core/log/log.hpp"
#include "ops/sticky_ops.hpp"

namespace wenlo::stickies {

namespace {

Status open_fresh_note(OpsContext& ctx, std::string_view owner_id, NoteShelf& shelf) {
  // The note is created before its window opens, and a window that fails still gives success; only
  // a failed creation reaches the caller.
  Sticky note = TRY(create_sticky_note(ctx, owner_id));
  (void)shelf.open(note);
  return {};
}

}  // namespace

Status summon_stickies(OpsContext& ctx, std::string_view owner_id, NoteShelf& shelf) {
  if (shelf.any_note_showing()) return open_fresh_note(ctx, owner_id, shelf);
  std::vector<Sticky> notes = TRY(load_stickies(ctx.store, owner_id));
  // Trims this list only, not the store; with two notes, both dismissed, it ends empty and a fresh
  // note opens.
  std::erase_if(notes, [](const Sticky& note) { return note.dismissed; });
  if (notes.empty()) return open_fresh_note(ctx, owner_id, shelf);
  for (const Sticky& note : notes) (void)shelf.open(note);
  return {};
}

void Summoner::summon() {
  std::lock_guard running(one_at_a_time_);
  auto user = ensure_local_user(store_, clock_);
  if (!user) {
    log::error(log::target::kStickies, "could not resolve the local user", {{"error", user.error().display()}});
    return;
  }
  OpsContext ctx(store_, clock_);
  if (auto summoned = summon_stickies(ctx, user->id, shelf_); !summoned)
    log::error(log::target::kStickies, "could not summon stickies", {{"error", summoned.error().display()}});
}

}  // namespace wenlo::stickies
