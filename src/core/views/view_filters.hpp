// Which tasks a view shows: the archived rule, then every filter (AND).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/view.hpp"
#include "core/views/view_lookup.hpp"

namespace wenlo {

// A filter list made ready once per evaluation: the text query trimmed and
// lower-cased, the kind and priority words turned into bit sets.
class ViewFilters {
 public:
  ViewFilters(const std::vector<Filter>& filters, const ViewLookup& lookup);
  bool matches(const Issue& task) const;

 private:
  struct Prepared {
    const Filter* filter;
    std::string query;       // text
    std::uint32_t words = 0;  // stateKind, priority: bit i for the i-th word
  };
  bool passes(const Prepared& prepared, const Issue& task) const;

  const ViewLookup& lookup_;
  std::vector<Prepared> filters_;
  bool archived_allowed_ = false;
};

bool issue_matches_filters(const std::vector<Filter>& filters, const ViewInputs& inputs, const Issue& task);

// Whether the full lower-case form of `text` contains `lowered_query`
// (already lower-cased); ASCII text is searched in place, without allocating.
bool lower_contains(std::string_view text, std::string_view lowered_query);

}  // namespace wenlo
