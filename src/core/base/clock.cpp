#include "core/base/clock.hpp"

namespace wenlo {

Clock fixed_clock(Timestamp at) {
  return [at] { return at; };
}

}  // namespace wenlo
