// The account's flows against the service: password sign-in and
// registration, sign-out, and the four account requests. Each runs as a
// task on the runtime; the store and the keyring are used through the
// blocking pool.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <string>

#include "core/json/value_tree.hpp"
#include "core/messages/service.hpp"
#include "core/store/store.hpp"
#include "online/client/app_error.hpp"
#include "online/client/sync_engine.hpp"

namespace wenlo::online {

using boost::asio::awaitable;

awaitable<AppResult<Account>> sign_in(SyncEngine& engine, Store store, SignInArgs args);
awaitable<AppResult<void>> sign_out(SyncEngine& engine, Store store);

awaitable<AppResult<json::Value>> change_password(SyncEngine& engine, Store store, Secret current_password,
                                                  Secret new_password);
// The service's list with `current` set on each session object.
awaitable<AppResult<json::Value>> account_sessions(SyncEngine& engine, Store store);
awaitable<AppResult<void>> revoke_account_session(SyncEngine& engine, Store store, std::string id);
awaitable<AppResult<json::Value>> rename_me(SyncEngine& engine, Store store, std::string display_name);

// Sets `current` on each object of a list by its `id` text (the answer of
// account_sessions); anything but a list is left as it is.
void mark_current_session(json::Value& sessions, std::string_view session_id);

}  // namespace wenlo::online
