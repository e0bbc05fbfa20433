/*
 * Describes the live channel's messages to the JSON layer and reads one from text. TaggedDef tells
 * an Event's alternatives apart by the "type" key, and RecordDef lays out the people in a presence
 * event. A failed read comes back as a JsonError value.
 */
#include "core/messages/live.hpp"

#include "core/json/record.hpp"
#include "core/json/text.hpp"

using namespace wenlo;
using json::field;
using json::variant;

template <>
struct wenlo::json::RecordDef<Presence> {
  static constexpr std::string_view name = "Presence";
  static constexpr auto fields = std::make_tuple(field("userId", &Presence::user_id),
                                                 field("displayName", &Presence::display_name),
                                                 field("device", &Presence::device));
};
WENLO_JSON_DEFINE_RECORD(wenlo::Presence)

template <>
struct wenlo::json::TaggedDef<Event> {
  static constexpr std::string_view name = "Event";
  static constexpr std::string_view tag = "type";
  // Follows the alternatives of the std::variant behind Event; a new one needs its entry here.
  static constexpr auto variants =
      std::make_tuple(variant<EventChanges>("changes", "Changes", field("count", &EventChanges::count)),
                      variant<EventPresence>("presence", "Presence", field("members", &EventPresence::members)));
};
WENLO_JSON_DEFINE_TAGGED(wenlo::Event)

std::expected<Event, JsonError> wenlo::read_event(std::string_view message) { return json::from_text<Event>(message); }
