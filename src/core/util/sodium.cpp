/*
 * Runs sodium_init through a function-local static, whose initialisation C++ performs once even
 * when threads race for it.
 */
#include "core/util/sodium.hpp"

#include <sodium/core.h>

#include <cstdio>
#include <cstdlib>

namespace wenlo {

void ensure_sodium() {
  static const bool ready = [] {
    // A result of 1 means already initialised, so only a negative one is a failure.
    if (sodium_init() < 0) {
      std::fputs("wenlo: libsodium could not be initialised\n", stderr);
      std::abort();
    }
    return true;
  }();
  (void)ready;
}

}  // namespace wenlo
