// Merging the pulled changes of one row into its table: a delete wins over
// everything, otherwise each field takes its newest value by clock among the
// pulled changes, this replica's journal and the clocks of values already
// taken from elsewhere. Runs inside the pull's transaction and the row's savepoint.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/base/timestamp.hpp"
#include "core/json/value.hpp"
#include "core/model/sync.hpp"
#include "core/sqlite/sqlite.hpp"
#include "core/replica/entity_specs.hpp"

namespace wenlo {

enum class RowResult : std::uint8_t {
  Changed,
  Unchanged,
  Waiting,  // a row it needs has not arrived, or the table refused it
  Gone,     // the row is deleted here, or went with a row it hangs on: its changes are dropped
};

// A task's winning links value, reconciled after every row of the pull;
// `pulled_at` is set when a pulled change won, so its clock can be kept.
struct RemoteLinks {
  json::BoxedValue value;
  std::optional<Hlc> pulled_at;
};

struct RowOutcome {
  RowResult result = RowResult::Unchanged;
  std::optional<RemoteLinks> links;
  // Pulled fields that wait on their own for rows not here yet, the rest of the row written.
  std::vector<FieldOp> waiting_fields;
};

// One field's newest value, and whether it came with the pull.
struct FieldWinner {
  json::BoxedValue value;
  Hlc at;
  bool pulled = false;
};
using FieldWinners = std::map<std::string, FieldWinner, std::less<>>;

// Of equal clocks the first stays, so a pulled change wins over a
// journalled one with the very same clock.
void weigh_field_op(FieldWinners& winners, const FieldOp& op, const Hlc& at, bool pulled);

Result<RowOutcome> apply_remote_row(sqlite::Connection& conn, const EntitySpec& spec, std::string_view id,
                                    std::span<const SyncOp> ops, const Timestamp& now);

// (field, clock) of a row of sync_field_clocks read as field, hlc_wall, hlc_counter, device_id.
Result<std::pair<std::string, Hlc>> row_to_field_clock(const sqlite::Row& r);

// The clock each field of a row holds: the newest of this device's entries
// that wrote it (a field a snapshot re-sent carries its own) and of the value
// taken from elsewhere.
using HeldClocks = std::map<std::string, Hlc, std::less<>>;
Result<HeldClocks> held_clocks(sqlite::Connection& conn, std::string_view entity, std::string_view id);
// The same folded in one piece at a time, for a reader of many rows: one of
// the row's journal entries (its payload and clock; an unreadable payload is
// passed over), and one clock of a value taken from elsewhere.
void hold_entry_clocks(HeldClocks& held, std::string_view payload, const Hlc& at);
void hold_field_clock(HeldClocks& held, std::string_view field, const Hlc& at);

// Keeps the clock of a value taken from elsewhere, so older ones never replace
// it; a clock already kept that is newer stays (a renumbering stamped past the
// claim it answered outranks that claim's own clock).
Status keep_field_clock(sqlite::Connection& conn, std::string_view entity, std::string_view id,
                        std::string_view field, const Hlc& at);

}  // namespace wenlo
