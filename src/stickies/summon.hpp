// Summoning the notes: the owner's notes put away by clicking elsewhere come
// back, newest first; a fresh note opens when one is already showing or
// none is left to bring back.
#pragma once

#include <expected>
#include <mutex>
#include <string>
#include <string_view>

#include "core/base/clock.hpp"
#include "core/base/core_error.hpp"
#include "core/model/sticky.hpp"
#include "core/store/store.hpp"
#include "ops/ops_context.hpp"

namespace wenlo::stickies {

// What summoning needs of the program's windows. Both are safe from any
// thread.
class NoteShelf {
 public:
  virtual ~NoteShelf() = default;
  virtual bool any_note_showing() = 0;
  // Shows the note in its window, or nudges it when it already has one.
  virtual std::expected<void, std::string> open(const Sticky& sticky) = 0;
};

// A note whose window cannot be opened is skipped.
Status summon_stickies(OpsContext& ctx, std::string_view owner_id, NoteShelf& shelf);

// One summon at a time: a press while one runs waits for it, then finds its
// notes showing and opens a fresh one, so no note ever gets two windows.
class Summoner {
 public:
  Summoner(Store store, NoteShelf& shelf, Clock clock = system_now)
      : store_(std::move(store)), shelf_(shelf), clock_(std::move(clock)) {}

  // On a worker thread: the local user, then the notes; failures are logged.
  void summon();

 private:
  Store store_;
  NoteShelf& shelf_;
  Clock clock_;
  std::mutex one_at_a_time_;
};

}  // namespace wenlo::stickies
