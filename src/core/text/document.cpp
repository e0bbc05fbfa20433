/*
 * Keeps the text as items reachable in two orders: per client by clock, for lookup by id, and as a
 * linked list in text order, for reading and editing. A local edit walks the list to a position,
 * splits an item where the position falls inside it, then links a new item or marks old ones
 * deleted. Meanwhile the open transaction notes earlier clocks, deletions and splits. `commit`
 * uses these notes to drop deleted text and merge neighbours again, so structural changes belong
 * between `begin` and `commit`.
 */
#include "core/text/document.hpp"

#include <algorithm>

#include "core/text/client_id.hpp"
#include "core/text/utf16.hpp"

namespace wenlo::text {

Document::Document(std::uint64_t client) : client_(client) {}

// ---- block store ----

Document::Ref Document::alloc() {
  // Reused slots are reset here, not on release. Growing `items_` can move its contents, so a
  // reference to an Item must be taken after this call, not held across it.
  if (!free_.empty()) {
    const Ref ref = free_.back();
    free_.pop_back();
    items_[ref] = Item{};
    return ref;
  }
  items_.emplace_back();
  return static_cast<Ref>(items_.size() - 1);
}

void Document::release(Ref ref) {
  // Gives up the text at once; the other fields stay stale until `alloc` hands the slot out again.
  items_[ref].text = std::u16string();
  free_.push_back(ref);
}

Document::ClientStore* Document::find_client(std::uint64_t client) {
  auto it = client_index_.find(client);
  return it == client_index_.end() ? nullptr : &clients_[it->second];
}

const Document::ClientStore* Document::find_client(std::uint64_t client) const {
  auto it = client_index_.find(client);
  return it == client_index_.end() ? nullptr : &clients_[it->second];
}

Document::ClientStore& Document::client_store(std::uint64_t client) {
  if (auto* store = find_client(client)) return *store;
  // The index is the position the next line fills, so the two steps belong together. The returned
  // reference lasts only until another new client makes `clients_` grow.
  client_index_.emplace(client, static_cast<std::uint32_t>(clients_.size()));
  clients_.push_back({client, {}});
  return clients_.back();
}

std::uint64_t Document::state(std::uint64_t client) const {
  const auto* store = find_client(client);
  if (store == nullptr || store->structs.empty()) return 0;
  const Item& last = items_[store->structs.back()];
  // The next free clock: a last struct at clock 7 with length 3 gives 10.
  return last.id.clock + last.length;
}

// The index of the struct holding `clock`, which must be below the client's state.
std::size_t Document::find_index(const ClientStore& store, std::uint64_t clock) const {
  std::size_t lo = 0;
  std::size_t hi = store.structs.size();
  // Binary search in which `lo` stays at or before the clock and `hi` after it. This relies on the
  // store starting at clock 0 without gaps. A clock past the end gives the last struct, and an
  // empty store gives 0, which is then no valid index.
  while (hi - lo > 1) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (items_[store.structs[mid]].id.clock <= clock) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return lo;
}

Document::Ref Document::item_at(Id id) const {
  const auto& store = *find_client(id.client);
  return store.structs[find_index(store, id.clock)];
}

void Document::append_struct(Ref ref) { client_store(items_[ref].id.client).structs.push_back(ref); }

// Splits the struct at `index` after `diff` clock units; the left half keeps
// its ref and the right half, returned, starts where the left one now ends.
Document::Ref Document::split(ClientStore& store, std::size_t index, std::uint64_t diff) {
  // `diff` must lie strictly between 0 and the struct's length, or one half would be empty.
  const Ref ref = store.structs[index];
  const Ref added = alloc();
  Item& left = items_[ref];
  Item& right = items_[added];
  // Cutting clock 10, length 5 after 2 units leaves 10 to 11 on the left; the right half starts at
  // 12 with length 3 and origin 11, as if typed right after the left one. `merge` looks for
  // exactly this shape.
  right.id = {left.id.client, left.id.clock + diff};
  right.length = left.length - diff;
  right.has_origin = true;
  right.origin = {left.id.client, left.id.clock + diff - 1};
  right.has_right_origin = left.has_right_origin;
  right.right_origin = left.right_origin;
  right.kind = left.kind;
  right.deleted = left.deleted;
  right.left = ref;
  right.right = left.right;
  if (left.right != kNone) items_[left.right].left = added;
  left.right = added;
  if (left.kind == Kind::Text) {
    right.text.assign(left.text, diff);
    left.text.resize(diff);
    std::uint32_t total = left.scalars;
    // A surrogate pair cut in two becomes two replacement characters, as in
    // the reference, so that no half-pair is ever encoded.
    if (is_high_surrogate(left.text.back())) {
      left.text.back() = u'\uFFFD';
      right.text.front() = u'\uFFFD';
      // The pair counted as one scalar value, but its two replacements count as two.
      ++total;
    }
    left.scalars = static_cast<std::uint32_t>(scalar_count(left.text));
    right.scalars = total - left.scalars;
  }
  left.length = diff;
  store.structs.insert(store.structs.begin() + static_cast<std::ptrdiff_t>(index) + 1, added);
  // Remembered by id rather than by ref, since the half may be merged away and its slot reused
  // before `cleanup` gets to it.
  if (txn_.open) txn_.splits.push_back(right.id);
  return added;
}

// The struct that starts at `id`, splitting the one that holds it if needed.
Document::Ref Document::clean_start(Id id) {
  // The client must be known and the clock below its state; `find_client` is dereferenced
  // unchecked.
  auto& store = *find_client(id.client);
  const std::size_t index = find_index(store, id.clock);
  const Ref ref = store.structs[index];
  // Garbage has no place in the text list, so it is handed back whole and the caller has to check
  // for it. Otherwise a struct at clock 4 asked to start at 7 is cut after 3 units.
  if (items_[ref].kind != Kind::Gc && items_[ref].id.clock < id.clock) {
    return split(store, index, id.clock - items_[ref].id.clock);
  }
  return ref;
}

// The struct that ends at `id`, splitting the one that holds it if needed.
Document::Ref Document::clean_end(Id id) {
  auto& store = *find_client(id.client);
  const std::size_t index = find_index(store, id.clock);
  const Ref ref = store.structs[index];
  const Item& item = items_[ref];
  // The cut goes after the given clock: a struct at 4 asked to end at 7 is cut after 4 units. The
  // left half keeps `ref`, so that is still the right answer after a split.
  if (item.kind != Kind::Gc && id.clock != item.last_id().clock) split(store, index, id.clock - item.id.clock + 1);
  return ref;
}

// Puts an item into the text list after `left`, or at the very start when that is `kNone`. The
// client store is separate and is filled by `append_struct`.
void Document::link(Ref ref, Ref left) {
  Ref right;
  if (left != kNone) {
    right = items_[left].right;
    items_[left].right = ref;
  } else {
    right = start_;
    start_ = ref;
  }
  items_[ref].left = left;
  items_[ref].right = right;
  if (right != kNone) items_[right].left = ref;
}

// ---- transactions and local edits ----

void Document::begin() {
  txn_ = Transaction{};
  txn_.open = true;
  // `apply` switches this off after opening its transaction; `cleanup` reads it before deciding
  // whether to change the client id.
  txn_.local = true;
}

void Document::commit() {
  cleanup();
  txn_ = Transaction{};
}

void Document::touch(std::uint64_t client) {
  // Only the first call per client in a transaction counts. It has to come before the struct is
  // appended, or the recorded clock would already include it.
  if (!txn_.before.contains(client)) txn_.before.emplace(client, state(client));
}

// Walks `index` visible characters from the start: `left` is the item that
// ends there, `right` the one after it (possibly deleted).
Document::Position Document::find_position(std::size_t index) {
  Position pos{kNone, start_};
  // An index beyond the text ends at the last item, so inserting there appends. The walk stops as
  // soon as the index is used up, which leaves deleted items after that point on the right.
  while (pos.right != kNone && index > 0) {
    if (items_[pos.right].visible()) {
      // The split shortens this item to what is needed: with 5 characters and index 2 it keeps 2,
      // and the subtraction below then reaches 0.
      if (index < items_[pos.right].scalars) split_at_scalar(pos.right, index);
      index -= items_[pos.right].scalars;
    }
    pos.left = pos.right;
    pos.right = items_[pos.right].right;
  }
  return pos;
}

Document::Ref Document::split_at_scalar(Ref ref, std::size_t scalars) {
  const Item& item = items_[ref];
  // Splits work in UTF-16 units, while positions count scalar values: one character made of a
  // surrogate pair is 1 scalar but 2 units.
  const std::size_t units = utf16_offset(item.text, scalars);
  auto& store = *find_client(item.id.client);
  return split(store, find_index(store, item.id.clock), units);
}

void Document::insert(std::size_t index, std::u16string_view text) {
  if (text.empty()) return;
  const bool own = !txn_.open;
  if (own) begin();
  const Position pos = find_position(index);
  // Must run before `append_struct` below, while the client's state is still the old one.
  touch(client_);
  const Ref ref = alloc();
  Item& item = items_[ref];
  item.id = {client_, state(client_)};
  item.length = text.size();
  item.text = text;
  item.scalars = static_cast<std::uint32_t>(scalar_count(text));
  if (pos.left != kNone) {
    item.has_origin = true;
    // The origins name the direct neighbours at the moment of typing, deleted ones included. Other
    // replicas use them to find the same place.
    item.origin = items_[pos.left].last_id();
  }
  if (pos.right != kNone) {
    item.has_right_origin = true;
    item.right_origin = items_[pos.right].id;
  }
  link(ref, pos.left);
  append_struct(ref);
  if (own) commit();
}

void Document::remove(std::size_t index, std::size_t count) {
  if (count == 0) return;
  const bool own = !txn_.open;
  if (own) begin();
  Ref ref = find_position(index).right;
  while (ref != kNone && count > 0) {
    if (items_[ref].visible()) {
      // Cuts off what lies beyond the count, so that only the left part, still under `ref`, is
      // deleted. A count larger than the remaining text simply stops at the end of the list.
      if (count < items_[ref].scalars) split_at_scalar(ref, count);
      count -= items_[ref].scalars;
      delete_item(ref);
    }
    ref = items_[ref].right;
  }
  if (own) commit();
}

void Document::delete_item(Ref ref) {
  Item& item = items_[ref];
  // Only hides the item. It stays linked, and its text stays until `collect_garbage` runs at
  // commit, guided by the range noted here.
  item.deleted = true;
  txn_.deletes.add(item.id.client, item.id.clock, item.length);
}

// ---- reading ----

std::string Document::text() const {
  std::string out;
  for (Ref ref = start_; ref != kNone; ref = items_[ref].right) {
    if (items_[ref].visible()) append_utf8(out, items_[ref].text);
  }
  return out;
}

StateVector Document::state_vector() const {
  StateVector sv;
  for (const auto& store : clients_) {
    if (!store.structs.empty()) sv.emplace_back(store.client, state(store.client));
  }
  std::sort(sv.begin(), sv.end());
  return sv;
}

// ---- end of a transaction ----

void Document::cleanup() {
  DeleteSet& deletes = txn_.deletes;
  deletes.normalize();
  // Has to come before the merging: it turns newly deleted text into the Deleted kind, and `merge`
  // joins only structs of equal kind.
  collect_garbage(deletes);

  // Deleted runs first, from right to left so no merge target is missed.
  for (const auto& c : deletes.clients()) {
    auto* store = find_client(c.client);
    if (store == nullptr) continue;
    for (auto r = c.ranges.rbegin(); r != c.ranges.rend(); ++r) {
      const auto last = static_cast<std::ptrdiff_t>(store->structs.size()) - 1;
      // Starts one struct beyond the range, so that the right neighbour can merge into it as well.
      // With structs at 0, 3 and 6 and a deleted range from 3 to 5, it starts at index 2.
      auto si = std::min(last, static_cast<std::ptrdiff_t>(find_index(*store, r->end() - 1)) + 1);
      while (si > 0 && items_[store->structs[si]].id.clock >= r->clock) {
        // Steps past the merged structs and the one that absorbed them, which has already been
        // tried against its left neighbour.
        si -= 1 + static_cast<std::ptrdiff_t>(merge_with_lefts(*store, static_cast<std::size_t>(si)));
      }
    }
  }
  // Then the structs this transaction added.
  for (const auto& [client, before] : txn_.before) {
    auto* store = find_client(client);
    if (store == nullptr || state(client) == before) continue;
    // Begins at the struct holding the first new clock, which may join older content on its left.
    // Index 0 has no left neighbour, hence the minimum of 1.
    const auto first = std::max<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(find_index(*store, before)), 1);
    for (auto i = static_cast<std::ptrdiff_t>(store->structs.size()) - 1; i >= first;) {
      i -= 1 + static_cast<std::ptrdiff_t>(merge_with_lefts(*store, static_cast<std::size_t>(i)));
    }
  }
  // Then the halves of every split.
  for (auto it = txn_.splits.rbegin(); it != txn_.splits.rend(); ++it) {
    auto& store = *find_client(it->client);
    const std::size_t pos = find_index(store, it->clock);
    // First the right neighbour is offered to the split half. More than one merge means the half
    // itself also went into its left neighbour, so nothing remains to be done.
    if (pos + 1 < store.structs.size() && merge_with_lefts(store, pos + 1) > 1) continue;
    if (pos > 0) merge_with_lefts(store, pos);
  }
  // Someone else wrote under our client id: take a new one, as the reference does.
  if (!txn_.local) {
    for (const auto& [client, before] : txn_.before) {
      if (client == client_ && state(client) != before) client_ = new_client_id();
    }
  }
}

void Document::collect_garbage(const DeleteSet& deletes) {
  for (const auto& c : deletes.clients()) {
    const auto* store = find_client(c.client);
    if (store == nullptr) continue;
    for (const auto& r : c.ranges) {
      for (std::size_t i = find_index(*store, r.clock); i < store->structs.size(); ++i) {
        Item& item = items_[store->structs[i]];
        if (item.id.clock >= r.end()) break;
        if (item.deleted && item.kind == Kind::Text) {
          // Id and length are kept, so the clocks stay covered and origins that point here still
          // resolve.
          item.kind = Kind::Deleted;
          item.text = std::u16string();
          item.scalars = 0;
        }
      }
    }
  }
}

// Merges the struct at `pos` into its left neighbours while they allow it;
// gives how many structs were merged away.
std::size_t Document::merge_with_lefts(ClientStore& store, std::size_t pos) {
  std::size_t i = pos;
  Ref right = store.structs[pos];
  for (; i > 0; --i) {
    const Ref left = store.structs[i - 1];
    if (!merge(left, right)) break;
    // `merge` keeps the left ref, which therefore becomes the candidate for the next neighbour.
    right = left;
  }
  const std::size_t merged = pos - i;
  if (merged > 0) {
    // The absorbed refs are erased in one go. Starting at `pos` 5 and stopping at `i` 3 removes
    // slots 4 and 5, keeps 3 and reports 2.
    store.structs.erase(store.structs.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                        store.structs.begin() + static_cast<std::ptrdiff_t>(pos) + 1);
  }
  return merged;
}

// Expects two structs adjacent in one client's store. On success the slot of `r` is released, so
// the caller must drop that ref from the store.
bool Document::merge(Ref l, Ref r) {
  Item& left = items_[l];
  Item& right = items_[r];
  if (left.deleted != right.deleted || left.kind != right.kind) return false;
  // Garbage structs are not linked into the text, so for them adding the lengths is enough.
  if (left.kind != Kind::Gc) {
    const bool same_right_origin =
        left.has_right_origin == right.has_right_origin && (!left.has_right_origin || left.right_origin == right.right_origin);
    // Ids in sequence are not enough: the right item must name the left one's last unit as origin,
    // follow it directly in the text and share its right origin. Otherwise a merge would lose
    // ordering information.
    if (!right.has_origin || right.origin != left.last_id() || left.right != r || !same_right_origin) return false;
    left.right = right.right;
    if (right.right != kNone) items_[right.right].left = l;
    if (left.kind == Kind::Text) {
      left.text += right.text;
      left.scalars += right.scalars;
    }
  }
  left.length += right.length;
  release(r);
  return true;
}

}  // namespace wenlo::text
