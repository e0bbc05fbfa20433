// Integrating updates from other replicas: the conflict ordering of
// concurrent inserts, pending structs and pending deletions.
#include <algorithm>
#include <queue>
#include <unordered_map>

#include "core/text/document.hpp"
#include "core/text/utf16.hpp"

namespace wenlo::text {
namespace {

// The entry of `client` in a list ordered from the highest client down.
template <class List>
auto find_by_client(List& list, std::uint64_t client) -> decltype(&list.front()) {
  auto it = std::lower_bound(list.begin(), list.end(), client, [](const auto& p, std::uint64_t c) { return p.client > c; });
  return it != list.end() && it->client == client ? &*it : nullptr;
}

bool same_id(bool has_a, const Id& a, bool has_b, const Id& b) { return has_a == has_b && (!has_a || a == b); }

// Everything a plain text root cannot hold is refused before anything changes.
std::expected<void, std::string> check_struct(std::uint64_t client, const WireStruct& s) {
  if (!s.is_item()) return {};
  if (s.ref != ContentRef::String && s.ref != ContentRef::Deleted) {
    return std::unexpected(std::string("it holds ") + content_name(s.ref) + " content, which a plain text cannot hold");
  }
  if (s.has_parent_sub) return std::unexpected("it edits an entry of a map");
  if (s.parent == ParentKind::Nested) return std::unexpected("it edits a nested type");
  if (s.parent == ParentKind::Root && s.root != kRootName) {
    return std::unexpected("it edits the root \"" + s.root + "\", not \"" + std::string(kRootName) + "\"");
  }
  const bool own_later = (s.has_origin && s.origin.client == client && s.origin.clock >= s.clock) ||
                         (s.has_right_origin && s.right_origin.client == client && s.right_origin.clock >= s.clock);
  if (own_later) return std::unexpected("an item refers to a later change of its own client");
  return {};
}

}  // namespace

std::expected<void, std::string> Document::check(const DecodedUpdate& update) const {
  for (const auto& section : update.clients) {
    for (const auto& s : section.structs) {
      if (auto ok = check_struct(section.client, s); !ok) return ok;
    }
  }
  return {};
}

std::expected<void, std::string> Document::apply(DecodedUpdate update) {
  if (auto ok = check(update); !ok) return ok;
  begin();
  txn_.local = false;
  add_pending(update);
  integrate_pending();
  pending_deletes_.add_all(update.deletes);
  apply_deletes();
  commit();
  return {};
}

// Every received struct waits here until what it depends on is present.
void Document::add_pending(DecodedUpdate& update) {
  for (auto& section : update.clients) {
    PendingClient added{section.client, {}, 0};
    for (auto& s : section.structs) {
      // A Skip only says that nothing is known there.
      if (s.ref != ContentRef::Skip) added.structs.push_back(std::move(s));
    }
    if (!added.structs.empty()) pending_.push_back(std::move(added));
  }
  // Highest client first, the order the reference integrates in; a client
  // met twice has its structs joined.
  std::stable_sort(pending_.begin(), pending_.end(), [](const PendingClient& a, const PendingClient& b) { return a.client > b.client; });
  std::vector<PendingClient> joined;
  for (auto& p : pending_) {
    if (joined.empty() || joined.back().client != p.client) {
      joined.push_back(std::move(p));
      continue;
    }
    auto& list = joined.back().structs;
    const bool in_order = list.back().clock <= p.structs.front().clock;
    list.insert(list.end(), std::make_move_iterator(p.structs.begin()), std::make_move_iterator(p.structs.end()));
    if (!in_order) {
      std::stable_sort(list.begin(), list.end(), [](const WireStruct& a, const WireStruct& b) { return a.clock < b.clock; });
    }
  }
  // Clocks name content uniquely: a struct inside what an earlier one covers adds nothing.
  for (auto& p : joined) {
    std::uint64_t covered = 0;
    std::erase_if(p.structs, [&covered](const WireStruct& s) {
      if (s.end() <= covered) return true;
      covered = s.end();
      return false;
    });
  }
  pending_ = std::move(joined);
}

Document::PendingClient* Document::find_pending(std::uint64_t client) { return find_by_client(pending_, client); }

const Document::PendingClient* Document::find_pending(std::uint64_t client) const { return find_by_client(pending_, client); }

// Integrates what can be. A client whose next struct needs a clock of
// another client not here yet waits for exactly that clock, so every struct
// is looked at a bounded number of times however the dependencies chain.
void Document::integrate_pending() {
  using Wait = std::pair<std::uint64_t, std::uint64_t>;  // clock needed, waiting client
  std::unordered_map<std::uint64_t, std::priority_queue<Wait, std::vector<Wait>, std::greater<>>> waiting;
  std::vector<std::uint64_t> ready;
  for (auto p = pending_.rbegin(); p != pending_.rend(); ++p) ready.push_back(p->client);
  while (!ready.empty()) {
    const std::uint64_t client = ready.back();
    ready.pop_back();
    PendingClient& p = *find_pending(client);
    bool moved = false;
    for (; p.next < p.structs.size(); ++p.next) {
      WireStruct& s = p.structs[p.next];
      const std::uint64_t now = state(client);
      if (s.end() <= now) continue;  // already here
      if (s.clock > now) break;      // an earlier change of this client is missing
      if (const auto need = missing_dependency(client, s)) {
        waiting[need->client].emplace(need->clock, client);
        break;
      }
      integrate(client, s, now - s.clock);
      moved = true;
    }
    if (!moved) continue;
    auto it = waiting.find(client);
    if (it == waiting.end()) continue;
    const std::uint64_t now = state(client);
    while (!it->second.empty() && it->second.top().first < now) {
      ready.push_back(it->second.top().second);
      it->second.pop();
    }
  }
  for (auto& p : pending_) {
    p.structs.erase(p.structs.begin(), p.structs.begin() + static_cast<std::ptrdiff_t>(p.next));
    p.next = 0;
  }
  std::erase_if(pending_, [](const PendingClient& p) { return p.structs.empty(); });
}

std::optional<Id> Document::missing_dependency(std::uint64_t client, const WireStruct& s) const {
  if (!s.is_item()) return std::nullopt;
  if (s.has_origin && s.origin.client != client && s.origin.clock >= state(s.origin.client)) return s.origin;
  if (s.has_right_origin && s.right_origin.client != client && s.right_origin.clock >= state(s.right_origin.client)) {
    return s.right_origin;
  }
  return std::nullopt;
}

void Document::integrate(std::uint64_t client, WireStruct& s, std::uint64_t offset) {
  touch(client);
  Id id{client, s.clock + offset};
  const std::uint64_t length = s.length - offset;
  if (s.ref == ContentRef::Gc) {
    const Ref ref = alloc();
    items_[ref].id = id;
    items_[ref].length = length;
    items_[ref].kind = Kind::Gc;
    items_[ref].deleted = true;
    append_struct(ref);
    return;
  }
  // The neighbours the item was made between; finding them may split them.
  bool collected = false;
  Ref left = kNone;
  Ref right = kNone;
  Id origin = s.origin;
  Id right_origin = s.right_origin;
  bool has_origin = s.has_origin;
  if (has_origin) {
    left = clean_end(origin);
    if (items_[left].kind == Kind::Gc) collected = true;
    origin = items_[left].last_id();
  }
  if (s.has_right_origin) {
    right = clean_start(right_origin);
    if (items_[right].kind == Kind::Gc) collected = true;
    right_origin = items_[right].id;
  }
  if (offset > 0) {
    // Part of it is here already: the rest follows its own previous character.
    left = clean_end({client, id.clock - 1});
    if (items_[left].kind == Kind::Gc) collected = true;
    has_origin = true;
    origin = items_[left].last_id();
  }
  const Ref ref = alloc();
  Item& item = items_[ref];
  item.id = id;
  item.length = length;
  if (collected) {
    // Next to collected garbage the item is garbage too.
    item.kind = Kind::Gc;
    item.deleted = true;
    append_struct(ref);
    return;
  }
  item.has_origin = has_origin;
  item.origin = origin;
  item.has_right_origin = s.has_right_origin;
  item.right_origin = right_origin;
  if (s.ref == ContentRef::String) {
    item.kind = Kind::Text;
    if (offset == 0) {
      item.text = std::move(s.text);
    } else {
      item.text.assign(s.text, offset);
      if (is_high_surrogate(s.text[offset - 1])) item.text.front() = u'\uFFFD';
    }
    item.scalars = static_cast<std::uint32_t>(scalar_count(item.text));
  } else {
    item.kind = Kind::Deleted;
    item.deleted = true;
  }
  link(ref, find_left(left, right, ref));
  append_struct(ref);
  if (items_[ref].deleted) txn_.deletes.add(id.client, id.clock, length);
}

// Where a new item goes among concurrent inserts between its origins: items
// with the same origin are ordered by client id, and an item whose origin
// lies among the scanned ones stays with it. This is the reference's order.
Document::Ref Document::find_left(Ref left, Ref right, Ref ref) {
  const bool adjacent = left != kNone ? items_[left].right == right : (right != kNone && items_[right].left == kNone);
  if (adjacent) return left;
  const Item& item = items_[ref];
  ++scan_epoch_;
  ++conflict_epoch_;
  for (Ref o = left != kNone ? items_[left].right : start_; o != kNone && o != right; o = items_[o].right) {
    Item& other = items_[o];
    other.scan_mark = scan_epoch_;
    other.conflict_mark = conflict_epoch_;
    if (same_id(item.has_origin, item.origin, other.has_origin, other.origin)) {
      if (other.id.client < item.id.client) {
        left = o;
        ++conflict_epoch_;
      } else if (same_id(item.has_right_origin, item.right_origin, other.has_right_origin, other.right_origin)) {
        break;
      }
    } else if (other.has_origin) {
      const Item& before = items_[item_at(other.origin)];
      if (before.scan_mark != scan_epoch_) break;
      if (before.conflict_mark != conflict_epoch_) {
        left = o;
        ++conflict_epoch_;
      }
    } else {
      break;
    }
  }
  return left;
}

// Deletions of structs not here yet wait, like structs do.
void Document::apply_deletes() {
  pending_deletes_.normalize();
  DeleteSet unapplied;
  for (const auto& c : pending_deletes_.clients()) {
    const std::uint64_t now = state(c.client);
    for (const auto& r : c.ranges) {
      if (r.clock >= now) {
        unapplied.add(c.client, r.clock, r.length);
        continue;
      }
      if (now < r.end()) unapplied.add(c.client, now, r.end() - now);
      auto& store = *find_client(c.client);
      std::size_t i = find_index(store, r.clock);
      const Ref first = store.structs[i];
      if (!items_[first].deleted && items_[first].id.clock < r.clock) {
        split(store, i, r.clock - items_[first].id.clock);
        ++i;
      }
      while (i < store.structs.size()) {
        const Ref ref = store.structs[i++];
        if (items_[ref].id.clock >= r.end()) break;
        if (items_[ref].deleted) continue;
        if (r.end() < items_[ref].id.clock + items_[ref].length) split(store, i - 1, r.end() - items_[ref].id.clock);
        delete_item(ref);
      }
    }
  }
  pending_deletes_ = std::move(unapplied);
}

}  // namespace wenlo::text
