// The records of the sync journal: one replicated change (SyncOp) with the
// fields it sets, stamped with a hybrid logical clock, and the sealed forms
// an encrypted workspace sends instead of the clear contents.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/json/boxed_value.hpp"
#include "core/json/traits.hpp"

namespace wenlo {

enum class OpKind : std::uint8_t { Insert, Update, Delete };

// A hybrid logical clock stamp. Stamps order by wall (signed), then counter,
// then device byte by byte (a prefix first), which the defaulted comparison
// gives since std::string compares its bytes as unsigned.
struct Hlc {
  std::int64_t wall = 0;  // milliseconds since the Unix epoch
  std::uint32_t counter = 0;
  std::string device;

  friend auto operator<=>(const Hlc&, const Hlc&) = default;
};

// One field set by an op; `value` may be null, which is a value of its own.
// A journal row keeps its op's fields as a JSON array of these.
struct FieldOp {
  std::string field;
  json::BoxedValue value;
  Hlc at;

  friend bool operator==(const FieldOp&, const FieldOp&) = default;
};

// Encrypted bytes and their nonce, both as padded standard base64.
struct Sealed {
  std::string nonce;
  std::string ciphertext;

  friend bool operator==(const Sealed&, const Sealed&) = default;
};

// One insert, update or delete of one replicated row. A sealed op carries
// "sealed" as entity and entityId, no fields, and its contents in `sealed`.
struct SyncOp {
  std::optional<std::int64_t> seq;  // set once the service numbered the op
  std::string id;
  std::string workspace_id;
  std::string entity;
  std::string entity_id;
  OpKind op = OpKind::Insert;
  std::vector<FieldOp> fields;
  Hlc at;
  std::optional<Sealed> sealed;

  friend bool operator==(const SyncOp&, const SyncOp&) = default;
};

// What sealing hides of an op.
struct Contents {
  std::string entity;
  std::string entity_id;
  std::vector<FieldOp> fields;

  friend bool operator==(const Contents&, const Contents&) = default;
};

// A workspace key wrapped for one device; the keys are 32 bytes in base64.
struct WrappedKey {
  std::string recipient;
  std::string sender;
  Sealed sealed;

  friend bool operator==(const WrappedKey&, const WrappedKey&) = default;
};

// The word of an OpKind parsed exactly, else Invalid "<text> is not a valid OpKind".
Result<OpKind> parse_op_kind(std::string_view text);

}  // namespace wenlo

WENLO_JSON_ENUM(wenlo::OpKind, "OpKind", "insert", "update", "delete")
WENLO_JSON_TYPE(wenlo::Hlc)
WENLO_JSON_TYPE(wenlo::FieldOp)
WENLO_JSON_TYPE(wenlo::Sealed)
WENLO_JSON_TYPE(wenlo::SyncOp)
WENLO_JSON_TYPE(wenlo::Contents)
WENLO_JSON_TYPE(wenlo::WrappedKey)
