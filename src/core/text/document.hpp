// One collaborative text: a document of the Yjs update format (version 1)
// with a single root text, "body". Holds the block store (structs per
// client, in clock order), the list of Items in text order, and what arrived
// before its dependencies (pending structs and deletions).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/text/delete_set.hpp"
#include "core/text/update_format.hpp"

namespace wenlo::text {

inline constexpr std::string_view kRootName = "body";

// Client id to the next clock of that client, ordered by client id.
using StateVector = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

class Document {
 public:
  explicit Document(std::uint64_t client);
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  std::uint64_t client() const { return client_; }

  // Local edits. Several edits between `begin` and `commit` form one
  // transaction; the edit functions open and close one themselves when none
  // is open. Positions and counts are in Unicode scalar values.
  void begin();
  void commit();
  void insert(std::size_t index, std::u16string_view text);
  void remove(std::size_t index, std::size_t count);

  // Integrates a decoded update in one transaction. What depends on structs
  // not seen yet is kept and integrated when they arrive. The error is the
  // reason the update cannot be applied; the document is then unchanged.
  std::expected<void, std::string> apply(DecodedUpdate update);

  std::string text() const;
  StateVector state_vector() const;
  // The whole state, or what is not covered by `since`, as one update with
  // the full delete set; pending structs and deletions are carried along.
  std::vector<std::uint8_t> encode(const StateVector& since = {}) const;

 private:
  using Ref = std::uint32_t;
  static constexpr Ref kNone = UINT32_MAX;

  enum class Kind : std::uint8_t { Text, Deleted, Gc };

  struct Item {
    Id id;
    std::uint64_t length = 0;  // in clock units: UTF-16 code units for text
    Id origin;
    Id right_origin;
    Ref left = kNone;
    Ref right = kNone;
    std::uint64_t scan_mark = 0;      // marks of the conflict scan, by epoch
    std::uint64_t conflict_mark = 0;
    std::uint32_t scalars = 0;        // Unicode scalar values in `text`
    Kind kind = Kind::Text;
    bool deleted = false;
    bool has_origin = false;
    bool has_right_origin = false;
    std::u16string text;

    Id last_id() const { return {id.client, id.clock + length - 1}; }
    bool visible() const { return kind == Kind::Text && !deleted; }
  };

  struct ClientStore {
    std::uint64_t client = 0;
    std::vector<Ref> structs;  // in clock order, without gaps, from clock 0
  };

  struct PendingClient {
    std::uint64_t client = 0;
    std::vector<WireStruct> structs;  // in clock order; may overlap
    std::size_t next = 0;             // structs before it are integrated
  };

  struct Transaction {
    bool open = false;
    bool local = false;
    std::unordered_map<std::uint64_t, std::uint64_t> before;  // client to its clock before
    DeleteSet deletes;
    std::vector<Id> splits;  // right halves made by splitting, to merge back
  };

  struct Position {
    Ref left = kNone;
    Ref right = kNone;
  };

  // Block store.
  Ref alloc();
  void release(Ref ref);
  ClientStore* find_client(std::uint64_t client);
  const ClientStore* find_client(std::uint64_t client) const;
  ClientStore& client_store(std::uint64_t client);
  std::uint64_t state(std::uint64_t client) const;
  std::size_t find_index(const ClientStore& store, std::uint64_t clock) const;
  Ref item_at(Id id) const;
  void append_struct(Ref ref);
  Ref split(ClientStore& store, std::size_t index, std::uint64_t diff);
  Ref clean_start(Id id);
  Ref clean_end(Id id);

  // Local edits.
  Position find_position(std::size_t index);
  Ref split_at_scalar(Ref ref, std::size_t scalars);
  void delete_item(Ref ref);
  void touch(std::uint64_t client);

  // Remote updates.
  std::expected<void, std::string> check(const DecodedUpdate& update) const;
  void add_pending(DecodedUpdate& update);
  PendingClient* find_pending(std::uint64_t client);
  const PendingClient* find_pending(std::uint64_t client) const;
  void integrate_pending();
  std::optional<Id> missing_dependency(std::uint64_t client, const WireStruct& s) const;
  void integrate(std::uint64_t client, WireStruct& s, std::uint64_t offset);
  Ref find_left(Ref left, Ref right, Ref ref);
  void link(Ref ref, Ref left);
  void apply_deletes();

  // End of a transaction: content of deleted text is dropped and neighbours
  // that can be one struct again are merged, as the reference does.
  void cleanup();
  void collect_garbage(const DeleteSet& deletes);
  std::size_t merge_with_lefts(ClientStore& store, std::size_t pos);
  bool merge(Ref left, Ref right);

  // Encoding.
  DeleteSet full_delete_set() const;

  std::uint64_t client_;
  std::vector<Item> items_;
  std::vector<Ref> free_;
  std::vector<ClientStore> clients_;
  std::unordered_map<std::uint64_t, std::uint32_t> client_index_;
  Ref start_ = kNone;
  std::vector<PendingClient> pending_;  // from the highest client down
  DeleteSet pending_deletes_;
  Transaction txn_;
  std::uint64_t scan_epoch_ = 0;
  std::uint64_t conflict_epoch_ = 0;
};

}  // namespace wenlo::text
