/*
 * Defines the JSON forms of the sync journal's records and parses the word of an operation. The
 * records nest: a SyncOp holds FieldOps, a stamp and perhaps a Sealed, and each FieldOp holds a
 * stamp of its own. Each table written here stands ahead of its macro line; that of SyncOp comes
 * from sync_fields.hpp.
 */
#include "core/model/sync.hpp"

#include "core/json/record.hpp"
#include "core/model/enums.hpp"
#include "core/model/sync_fields.hpp"

using namespace wenlo;
using wenlo::json::field;
using wenlo::json::field_omit_absent;

template <>
struct wenlo::json::RecordDef<Hlc> {
  static constexpr std::string_view name = "Hlc";
  // Stamps compare by the order of the members in Hlc, not by the order of this tuple, so wall 5
  // with counter 0 comes before wall 5 with counter 1 whatever is listed first here.
  static constexpr auto fields =
      std::make_tuple(field("wall", &Hlc::wall), field("counter", &Hlc::counter), field("device", &Hlc::device));
};
WENLO_JSON_DEFINE_RECORD(wenlo::Hlc)

template <>
struct wenlo::json::RecordDef<FieldOp> {
  static constexpr std::string_view name = "FieldOp";
  static constexpr auto fields =
      std::make_tuple(field("field", &FieldOp::field), field("value", &FieldOp::value), field("at", &FieldOp::at));
};
WENLO_JSON_DEFINE_RECORD(wenlo::FieldOp)

template <>
struct wenlo::json::RecordDef<Sealed> {
  static constexpr std::string_view name = "Sealed";
  static constexpr auto fields =
      std::make_tuple(field("nonce", &Sealed::nonce), field("ciphertext", &Sealed::ciphertext));
};
WENLO_JSON_DEFINE_RECORD(wenlo::Sealed)

// seq and sealed are the only keys ever left out; null reads as absent.
WENLO_JSON_DEFINE_RECORD(wenlo::SyncOp)

template <>
struct wenlo::json::RecordDef<Contents> {
  static constexpr std::string_view name = "Contents";
  // These are the same three keys that a clear SyncOp uses for its entity, row id and fields.
  static constexpr auto fields = std::make_tuple(
      field("entity", &Contents::entity), field("entityId", &Contents::entity_id), field("fields", &Contents::fields));
};
WENLO_JSON_DEFINE_RECORD(wenlo::Contents)

template <>
struct wenlo::json::RecordDef<WrappedKey> {
  static constexpr std::string_view name = "WrappedKey";
  static constexpr auto fields =
      std::make_tuple(field("recipient", &WrappedKey::recipient), field("sender", &WrappedKey::sender),
                      field("sealed", &WrappedKey::sealed));
};
WENLO_JSON_DEFINE_RECORD(wenlo::WrappedKey)

namespace wenlo {

// The words are lower case, so "insert" is accepted and "Insert" gives the Invalid error.
Result<OpKind> parse_op_kind(std::string_view text) { return parse_word<OpKind>(text); }

}  // namespace wenlo
