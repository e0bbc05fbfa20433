// libsodium must be initialised once before its functions are used; the
// first call from any thread does it (and aborts when it cannot, since no
// key or identifier could then be made safely).
#pragma once

namespace wenlo {

void ensure_sodium();

}  // namespace wenlo
