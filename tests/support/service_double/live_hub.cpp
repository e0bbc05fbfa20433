/*
 * Keeps the list of live connections and hands frames to them. Nothing here touches a socket: a
 * frame is put in a connection's outbox, and that connection's own write loop sends it or acts on
 * it. A connection is listed from join to leave, and both tell its workspace who is present. One
 * mutex guards the list and the count of upgrades to stall, since pushes, controls and connections
 * may arrive on different threads.
 */
#include "service_double/live_hub.hpp"

#include <map>

namespace wenlo::service_double {

using json::Value;

void LiveHub::join(const std::shared_ptr<LiveConnection>& c) {
  {
    // The inner scope must end before tell_presence, which takes the same non-recursive mutex and
    // would otherwise deadlock.
    std::lock_guard lock(mutex_);
    connections_.push_back(c);
  }
  tell_presence(c->member.workspace_id);
}

void LiveHub::leave(const std::shared_ptr<LiveConnection>& c) {
  {
    std::lock_guard lock(mutex_);
    // Removed before the others are told, so the member list they get no longer holds the one that
    // left.
    std::erase(connections_, c);
  }
  tell_presence(c->member.workspace_id);
}

void LiveHub::tell_presence(const std::string& workspace_id) {
  // Held over both loops, so the list sent matches the connections it is sent to, and two changes
  // of presence are queued in the order they were seen.
  std::lock_guard lock(mutex_);
  Value members = Value::array();
  for (const auto& c : connections_) {
    if (c->member.workspace_id != workspace_id) continue;
    members.push_back(
        Value{{"userId", c->member.user_id}, {"displayName", c->member.display_name}, {"device", c->member.device}});
  }
  std::string text = json::write(Value{{"type", "presence"}, {"members", members}});
  for (const auto& c : connections_) {
    // try_send does not wait. Once an outbox holds its 256 frames, as a stalled peer's may,
    // further frames for it are dropped.
    if (c->member.workspace_id == workspace_id) c->outbox.try_send(boost::system::error_code{}, OutFrame{OutFrame::Kind::Text, text});
  }
}

void LiveHub::changes(const std::string& workspace_id, const std::string& session_id, std::uint64_t count) {
  std::string text = json::write(Value{{"type", "changes"}, {"count", count}});
  std::lock_guard lock(mutex_);
  for (const auto& c : connections_) {
    // Compared by session and not by user, so the pusher's other devices are told as well.
    if (c->member.workspace_id == workspace_id && c->member.session_id != session_id)
      c->outbox.try_send(boost::system::error_code{}, OutFrame{OutFrame::Kind::Text, text});
  }
}

void LiveHub::to_all(const OutFrame& frame) {
  std::lock_guard lock(mutex_);
  for (const auto& c : connections_) c->outbox.try_send(boost::system::error_code{}, frame);
}

bool LiveHub::take_upgrade_stall() {
  std::lock_guard lock(mutex_);
  if (upgrade_stalls_ == 0) return false;
  --upgrade_stalls_;
  return true;
}

std::optional<Response> LiveHub::control(const std::string& path, const Value& body) {
  if (path == "/_double/live/connections") {
    std::lock_guard lock(mutex_);
    Value devices = Value::array();
    Value pongs = Value::array();
    for (const auto& c : connections_) {
      devices.push_back(c->member.device);
      // Taken inside mutex_. The pong callback takes this lock alone, so the two cannot wait on
      // each other.
      std::lock_guard pong_lock(c->pongs_mutex);
      for (const auto& p : c->pongs) pongs.push_back(p);
    }
    return Response{200, json::write(Value{{"count", connections_.size()}, {"devices", devices}, {"pongs", pongs}})};
  }
  if (path == "/_double/live/send") {
    static const std::map<std::string, OutFrame::Kind> kinds = {{"text", OutFrame::Kind::Text},
                                                                {"binary", OutFrame::Kind::Binary},
                                                                {"ping", OutFrame::Kind::Ping},
                                                                {"close", OutFrame::Kind::Close}};
    auto kind = kinds.find(body.value("frame", std::string("text")));
    if (kind == kinds.end()) return refuse(400, "bad-request", "No such frame.");
    std::string data = body.value("data", std::string());
    std::string repeated;
    // Lets a small request produce a large frame: "ab" with repeat 3 sends "ababab", and repeat 0
    // sends an empty one.
    for (std::size_t i = 0, n = body.value("repeat", std::size_t{1}); i < n; ++i) repeated += data;
    to_all(OutFrame{kind->second, std::move(repeated), body.value("code", std::uint16_t{1000})});
    return Response{200, "{}"};
  }
  if (path == "/_double/live/drop") {
    bool with_close = body.value("close", false);
    to_all(with_close ? OutFrame{OutFrame::Kind::Close, {}, body.value("code", std::uint16_t{1000})}
                      : OutFrame{OutFrame::Kind::Drop});
    return Response{200, "{}"};
  }
  if (path == "/_double/live/stall") {
    // "upgrade" affects connections still to come, and its counts add up; any other value stalls
    // the ones already joined.
    if (body.value("when", std::string()) == "upgrade") {
      std::lock_guard lock(mutex_);
      upgrade_stalls_ += body.value("count", 1u);
    } else {
      to_all(OutFrame{OutFrame::Kind::Stall});
    }
    return Response{200, "{}"};
  }
  return std::nullopt;
}

}  // namespace wenlo::service_double
