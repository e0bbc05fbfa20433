#include "core/model/sync.hpp"

#include "core/json/json.hpp"
#include "core/json/record.hpp"
#include "core/model/enums.hpp"
#include "core/model/sync_fields.hpp"

using namespace wenlo;
using wenlo::json::field;
using wenlo::json::field_omit_absent;

template <>
struct wenlo::json::RecordDef<Hlc> {
  static constexpr std::string_view name = "Hlc";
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

namespace {

std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

Result<OpKind> parse_op_kind(std::string_view text) { return parse_word<OpKind>(text); }

std::string sync_op_to_json(const SyncOp& op) { return json::to_text(op); }

std::expected<SyncOp, JsonError> sync_op_from_json(std::string_view text) { return json::from_text<SyncOp>(text); }

std::expected<SyncOp, JsonError> sync_op_from_json(std::span<const std::uint8_t> bytes) {
  return sync_op_from_json(as_text(bytes));
}

std::expected<std::vector<SyncOp>, JsonError> sync_ops_from_json(std::string_view text) {
  return json::from_text<std::vector<SyncOp>>(text);
}

std::string field_op_to_json(const FieldOp& op) { return json::to_text(op); }

std::string field_ops_to_json(const std::vector<FieldOp>& ops) { return json::to_text(ops); }

std::expected<std::vector<FieldOp>, JsonError> field_ops_from_json(std::string_view text) {
  return json::from_text<std::vector<FieldOp>>(text);
}

std::string contents_to_json(const Contents& contents) { return json::to_text(contents); }

std::expected<Contents, JsonError> contents_from_json(std::string_view text) { return json::from_text<Contents>(text); }

std::expected<Contents, JsonError> contents_from_json(std::span<const std::uint8_t> bytes) {
  return contents_from_json(as_text(bytes));
}

std::string wrapped_key_to_json(const WrappedKey& key) { return json::to_text(key); }

std::expected<WrappedKey, JsonError> wrapped_key_from_json(std::string_view text) {
  return json::from_text<WrappedKey>(text);
}

}  // namespace wenlo
