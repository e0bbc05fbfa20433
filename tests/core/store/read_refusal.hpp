// Makes the store's reads of one table fail, as a busy or damaged file would,
// so that tests can tell "the row is gone" from "the row could not be read".
// An authorizer on the store's connection refuses the statements that read
// the table: every one, or only the first `times`. Statements prepared
// earlier are prepared again, so they are refused too.
#pragma once

#include <sqlite3.h>

#include <string>

#include "core/store/store.hpp"

namespace wenlo::test {

class ReadRefusal {
 public:
  static constexpr int kAlways = -1;

  ReadRefusal(const Store& store, std::string table, int times = kAlways)
      : store_(store), table_(std::move(table)), remaining_(times) {
    sqlite3_set_authorizer(store_.lock()->conn().handle(), &ReadRefusal::authorize, this);
  }
  ~ReadRefusal() { sqlite3_set_authorizer(store_.lock()->conn().handle(), nullptr, nullptr); }
  ReadRefusal(const ReadRefusal&) = delete;
  ReadRefusal& operator=(const ReadRefusal&) = delete;

  // How many statements were refused.
  int refused() const { return refused_; }

 private:
  static int authorize(void* self, int action, const char* table, const char*, const char*, const char*) {
    auto& r = *static_cast<ReadRefusal*>(self);
    if (action == SQLITE_SELECT) {
      ++r.statement_;
      return SQLITE_OK;
    }
    if (action != SQLITE_READ || table == nullptr || r.table_ != table) return SQLITE_OK;
    if (r.statement_ == r.refusing_) return SQLITE_DENY;
    if (r.remaining_ == 0) return SQLITE_OK;
    if (r.remaining_ > 0) --r.remaining_;
    r.refusing_ = r.statement_;
    ++r.refused_;
    return SQLITE_DENY;
  }

  const Store& store_;
  std::string table_;
  int remaining_;
  int statement_ = 0;
  int refusing_ = -1;
  int refused_ = 0;
};

}  // namespace wenlo::test
