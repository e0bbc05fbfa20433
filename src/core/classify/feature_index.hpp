// Finds a feature's position by its name. Looked up hundreds of times per
// suggestion, so it is an open-addressing table of positions into the
// model's own name list rather than a map of copied names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wenlo {

class FeatureIndex {
 public:
  FeatureIndex() = default;
  // A repeated name finds its last position.
  explicit FeatureIndex(const std::vector<std::string>& names);

  std::optional<std::uint32_t> find(std::string_view name, const std::vector<std::string>& names) const;

 private:
  // Each slot holds 16 bits of the name's hash above its position plus one
  // (a model has at most 65,535 features); 0 marks an empty slot. Four bytes
  // a slot keep the whole table in the first-level cache.
  std::vector<std::uint32_t> slots_;
  std::size_t mask_ = 0;
};

}  // namespace wenlo
