#include "core/classify/feature_index.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace wenlo {
namespace {

// A fast 64-bit hash of a short text, eight bytes at a time.
std::uint64_t hash_name(std::string_view name) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = name.size() * kMultiplier;
  std::size_t pos = 0;
  for (; pos + 8 <= name.size(); pos += 8) {
    std::uint64_t chunk;
    std::memcpy(&chunk, name.data() + pos, 8);
    h = (std::rotl(h, 29) ^ chunk) * kMultiplier;
  }
  std::uint64_t tail = 0;
  for (std::size_t k = 0; pos + k < name.size(); ++k) tail |= std::uint64_t{static_cast<unsigned char>(name[pos + k])} << (8 * k);
  h = (std::rotl(h, 29) ^ tail) * kMultiplier;
  return h ^ (h >> 32);
}

std::uint32_t tag_of(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 48) << 16; }
constexpr std::uint32_t kTagBits = 0xFFFF0000u;
std::uint32_t position_of(std::uint32_t entry) { return (entry & 0xFFFFu) - 1; }

}  // namespace

FeatureIndex::FeatureIndex(const std::vector<std::string>& names) {
  // Positions beyond 16 bits cannot occur: the model format counts features in 16 bits.
  if (names.size() > 0xFFFF) return;
  // At most half full, so that a probe rarely goes past its first slot.
  const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(names.size() * 2, 8));
  slots_.assign(capacity, 0);
  mask_ = capacity - 1;
  for (std::uint32_t i = 0; i < names.size(); ++i) {
    const auto hash = hash_name(names[i]);
    for (auto slot = hash & mask_;; slot = (slot + 1) & mask_) {
      const auto entry = slots_[slot];
      const bool same = entry != 0 && (entry & kTagBits) == tag_of(hash) && names[position_of(entry)] == names[i];
      if (entry == 0 || same) {
        slots_[slot] = tag_of(hash) | (i + 1);
        break;
      }
    }
  }
}

std::optional<std::uint32_t> FeatureIndex::find(std::string_view name, const std::vector<std::string>& names) const {
  if (slots_.empty()) return std::nullopt;
  const auto hash = hash_name(name);
  for (auto slot = hash & mask_;; slot = (slot + 1) & mask_) {
    const auto entry = slots_[slot];
    if (entry == 0) return std::nullopt;
    if ((entry & kTagBits) == tag_of(hash) && names[position_of(entry)] == name) return position_of(entry);
  }
}

}  // namespace wenlo
