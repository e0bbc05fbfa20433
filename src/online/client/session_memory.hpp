// The stored sign-in as this process last read it: an account request
// takes it from here instead of asking the keyring and the settings again,
// which costs a trip to the blocking pool and, with a keyring, a call over
// the session bus. Whatever changes the stored session forgets it here
// after writing (see session_store), so the next reader reads the stores;
// a sync pass reads them afresh at its start.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "core/messages/secret.hpp"

namespace wenlo::online {

struct ServiceSession {
  std::string server_url;
  Secret access_token;
  std::string session_id;  // empty when none is stored
};

class SessionMemory {
 public:
  std::optional<ServiceSession> get() const {
    std::lock_guard lock(mutex_);
    return session_;
  }
  // Whether a session is held: one is stored.
  bool holds() const {
    std::lock_guard lock(mutex_);
    return session_.has_value();
  }
  // Taken before reading the stores; what `keep` needs.
  std::uint64_t generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
  }
  // Kept only when nothing was forgotten since `read_at`: a read that
  // raced with a change may hold the old session.
  void keep(std::uint64_t read_at, ServiceSession session) {
    std::lock_guard lock(mutex_);
    if (read_at == generation_) session_ = std::move(session);
  }
  void forget() {
    std::lock_guard lock(mutex_);
    ++generation_;
    session_.reset();
  }

  // Held while the stored session changes: forgets it once the change is
  // over, however it ended, so no read made halfway through stays.
  class Change {
   public:
    explicit Change(SessionMemory& memory) : memory_(memory) {}
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;
    ~Change() { memory_.forget(); }

   private:
    SessionMemory& memory_;
  };

 private:
  mutable std::mutex mutex_;
  std::uint64_t generation_ = 0;
  std::optional<ServiceSession> session_;
};

}  // namespace wenlo::online
