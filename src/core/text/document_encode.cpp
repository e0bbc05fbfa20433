// Writing a document, or the part of it after a state vector, as one update.
#include <algorithm>

#include "core/text/document.hpp"

namespace wenlo::text {
namespace {

// What one struct of a client section says, whether it is integrated or pending.
struct StructView {
  ContentRef ref = ContentRef::Gc;
  Id id;
  std::uint64_t length = 0;
  bool has_origin = false;
  Id origin;
  bool has_right_origin = false;
  Id right_origin;
  // Borrowed from the item or pending struct, which must stay unchanged until the view is written.
  std::u16string_view text;
};

// Writes the struct from `offset` clock units on; a struct written from its
// middle has its own previous character as origin, as the reference does.
void write_struct(ByteWriter& out, const StructView& s, std::uint64_t offset) {
  // These two carry a length and nothing else: no origins, parent or content.
  if (s.ref == ContentRef::Gc || s.ref == ContentRef::Skip) {
    out.u8(static_cast<std::uint8_t>(s.ref));
    out.var_uint(s.length - offset);
    return;
  }
  const bool has_origin = s.has_origin || offset > 0;
  // A struct at clock 10 written from offset 3 starts at 13, so its origin becomes clock 12 of the
  // same client.
  const Id origin = offset > 0 ? Id{s.id.client, s.id.clock + offset - 1} : s.origin;
  std::uint8_t info = static_cast<std::uint8_t>(s.ref);
  if (has_origin) info |= kHasOrigin;
  if (s.has_right_origin) info |= kHasRightOrigin;
  out.u8(info);
  if (has_origin) {
    out.var_uint(origin.client);
    out.var_uint(origin.clock);
  }
  if (s.has_right_origin) {
    out.var_uint(s.right_origin.client);
    out.var_uint(s.right_origin.clock);
  }
  // The parent is spelled out only when there is no origin from which a reader could take it.
  if (!has_origin && !s.has_right_origin) {
    out.var_uint(1);  // the parent is a root type, by name
    out.var_string(kRootName);
  }
  if (s.ref == ContentRef::String) {
    // Clock units of text are UTF-16 units, so the offset cuts the string directly.
    out.var_string(s.text.substr(offset));
  } else {
    out.var_uint(s.length - offset);
  }
}

StructView view_of(std::uint64_t client, const WireStruct& s) {
  return {s.ref, {client, s.clock}, s.length, s.has_origin, s.origin, s.has_right_origin, s.right_origin, s.text};
}

std::uint64_t clock_in(const StateVector& sv, std::uint64_t client) {
  // Needs a vector sorted by client. Pairing the client with clock 0 lands on its entry whatever
  // its clock; a client without an entry counts as 0 and is sent in full.
  auto it = std::lower_bound(sv.begin(), sv.end(), std::pair<std::uint64_t, std::uint64_t>{client, 0});
  return it != sv.end() && it->first == client ? it->second : 0;
}

struct Piece {
  StructView view;
  // Clock units at the front of the view to leave out.
  std::uint64_t offset = 0;
};

struct Section {
  std::uint64_t client = 0;
  // The clock at which the first piece begins, after its offset.
  std::uint64_t clock = 0;
  std::vector<Piece> pieces;
};

}  // namespace

std::vector<std::uint8_t> Document::encode(const StateVector& since) const {
  std::vector<std::uint64_t> ids;
  for (const auto& store : clients_) {
    if (!store.structs.empty()) ids.push_back(store.client);
  }
  for (const auto& p : pending_) ids.push_back(p.client);
  std::sort(ids.begin(), ids.end(), std::greater<>());
  // A client with both integrated and pending structs was listed twice; sorting has put the two
  // side by side.
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());

  std::vector<Section> sections;
  for (const std::uint64_t client : ids) {
    Section section{client, clock_in(since, client), {}};
    std::uint64_t next = section.clock;
    // The state check also guarantees a nonempty store for `find_index`.
    if (const auto* store = find_client(client); store != nullptr && state(client) > next) {
      for (std::size_t i = find_index(*store, next); i < store->structs.size(); ++i) {
        const Item& item = items_[store->structs[i]];
        const ContentRef ref = item.kind == Kind::Gc        ? ContentRef::Gc
                               : item.kind == Kind::Deleted ? ContentRef::Deleted
                                                            : ContentRef::String;
        StructView view{ref, item.id, item.length, item.has_origin, item.origin, item.has_right_origin, item.right_origin, item.text};
        // The first struct may begin before the requested clock: with `next` 12 and an item at 10,
        // the first 2 units are left out. Later items get offset 0.
        section.pieces.push_back({view, next > item.id.clock ? next - item.id.clock : 0});
      }
      next = state(client);
    }
    // Pending structs follow, with Skips over what is not known.
    if (const auto* pending = find_pending(client)) {
      for (const auto& s : pending->structs) {
        if (s.end() <= next) continue;
        if (section.pieces.empty()) {
          // With nothing written before it, the section can start at this struct and needs no
          // leading Skip. The larger value applies when part of the struct is already covered.
          section.clock = std::max(next, s.clock);
        } else if (s.clock > next) {
          // Clocks inside a section follow from the lengths, so a hole must be filled: with `next`
          // 5 and a struct at 9, the Skip is 4 long.
          section.pieces.push_back({{ContentRef::Skip, {client, next}, s.clock - next}, 0});
        }
        section.pieces.push_back({view_of(client, s), next > s.clock ? next - s.clock : 0});
        // Moving on to the struct's end makes a later overlapping one lose the part already
        // written.
        next = s.end();
      }
    }
    // Clients with nothing to send are dropped here, before the section count is written.
    if (!section.pieces.empty()) sections.push_back(std::move(section));
  }

  ByteWriter out;
  out.var_uint(sections.size());
  for (const auto& section : sections) {
    out.var_uint(section.pieces.size());
    out.var_uint(section.client);
    out.var_uint(section.clock);
    for (const auto& piece : section.pieces) write_struct(out, piece.view, piece.offset);
  }
  // Written in full whatever `since` says, because a state vector tells which clocks are known but
  // not which of them were deleted.
  full_delete_set().write(out);
  return out.take();
}

// Every deleted run of the block store, with the deletions still pending.
DeleteSet Document::full_delete_set() const {
  DeleteSet deletes;
  for (const auto& store : clients_) {
    for (const Ref ref : store.structs) {
      const Item& item = items_[ref];
      // Garbage structs carry the deleted flag too, so they are included.
      if (item.deleted) deletes.add(store.client, item.id.clock, item.length);
    }
  }
  deletes.add_all(pending_deletes_);
  // Stores come in the order their clients were first met, and pending entries may repeat a
  // client; writing needs one entry each, highest first.
  deletes.normalize();
  return deletes;
}

}  // namespace wenlo::text
