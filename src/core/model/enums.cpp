/*
 * Pairs each vocabulary with a plain function over parse_word, whose answer is the word's
 * position: completed gives the value at index 3 as a StateKind and at index 4 as a ProjectStatus.
 */
#include "core/model/enums.hpp"

namespace wenlo {

Result<StateKind> parse_state_kind(std::string_view text) { return parse_word<StateKind>(text); }
Result<Priority> parse_priority(std::string_view text) { return parse_word<Priority>(text); }
Result<ProjectStatus> parse_project_status(std::string_view text) { return parse_word<ProjectStatus>(text); }
Result<RelationKind> parse_relation_kind(std::string_view text) { return parse_word<RelationKind>(text); }
Result<StickyKind> parse_sticky_kind(std::string_view text) { return parse_word<StickyKind>(text); }
Result<Cadence> parse_cadence(std::string_view text) { return parse_word<Cadence>(text); }

}  // namespace wenlo
