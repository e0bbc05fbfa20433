// Administering the linked workspace through the service: members and
// roles, the hand-over, invitations (and joining by one), API tokens and
// webhooks. One table row per command; one flow runs them all.
#pragma once

#include <array>
#include <boost/asio/awaitable.hpp>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "core/json/value_tree.hpp"
#include "core/store/store.hpp"
#include "online/client/app_error.hpp"
#include "online/client/sync_engine.hpp"
#include "online/http/client.hpp"

namespace wenlo::online {

inline constexpr std::string_view kWebhookHttpsOnly = "The address has to start with https:// — this carries your work.";

// Which session a command needs: a linked one, or any (joining needs no link).
enum class AdminSession : std::uint8_t { Linked, SignedIn };

// How the answer is read and what is replied.
enum class AdminReply : std::uint8_t {
  Members,  // a list of members, each with exactly its four members
  Member,
  Value,    // the service's JSON unchanged
  Ignored,  // a JSON answer whose content does not matter: null
  Done,     // any 2xx, an empty one too: null; a refusal is answered
  Invite,   // the invitation with its link
  Joined,   // the joined workspace linked here; its name
};

struct AdminRequest {
  std::string_view command;
  AdminSession session;
  Method method;
  // "{workspace}" is the linked workspace; "{key}" the argument of that key.
  std::string_view path;
  std::array<std::string_view, 2> args;  // the command's arguments, in order
  std::array<std::string_view, 2> body;  // those of them sent as the body, in order
  AdminReply reply;
};

std::span<const AdminRequest> admin_requests();

using AdminArgs = std::map<std::string, std::string, std::less<>>;

boost::asio::awaitable<AppResult<json::Value>> administer(SyncEngine& engine, Store store, const AdminRequest& request,
                                                          AdminArgs args);

}  // namespace wenlo::online
