// Updates in the Yjs update format, version 1, as read off the wire: client
// sections of structs (GC, Skip, Items) followed by a delete set.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "core/text/delete_set.hpp"

namespace wenlo::text {

struct Id {
  std::uint64_t client = 0;
  std::uint64_t clock = 0;
  friend bool operator==(const Id&, const Id&) = default;
};

// The low five bits of a struct's info byte: GC, Skip, or an Item's content.
enum class ContentRef : std::uint8_t {
  Gc = 0,
  Deleted = 1,
  Json = 2,
  Binary = 3,
  String = 4,
  Embed = 5,
  Format = 6,
  Type = 7,
  Any = 8,
  Doc = 9,
  Skip = 10,
};

// The high bits of an Item's info byte.
inline constexpr std::uint8_t kHasOrigin = 0x80;
inline constexpr std::uint8_t kHasRightOrigin = 0x40;
inline constexpr std::uint8_t kHasParentSub = 0x20;
inline constexpr std::uint8_t kContentMask = 0x1F;

// Where an Item without origins says it lives.
enum class ParentKind : std::uint8_t { FromNeighbours, Root, Nested };

struct WireStruct {
  ContentRef ref = ContentRef::Gc;
  std::uint64_t clock = 0;
  std::uint64_t length = 0;
  bool has_origin = false;
  bool has_right_origin = false;
  bool has_parent_sub = false;
  Id origin;
  Id right_origin;
  ParentKind parent = ParentKind::FromNeighbours;
  std::string root;     // ParentKind::Root: the root type's name
  std::u16string text;  // ContentRef::String

  bool is_item() const { return ref != ContentRef::Gc && ref != ContentRef::Skip; }
  std::uint64_t end() const { return clock + length; }
};

struct ClientStructs {
  std::uint64_t client = 0;
  std::vector<WireStruct> structs;  // consecutive clocks
};

struct DecodedUpdate {
  std::vector<ClientStructs> clients;
  DeleteSet deletes;
};

// Every content type is read, so that what is not understood can be refused
// by name rather than misread. The error is the reason the bytes are unreadable.
std::expected<DecodedUpdate, std::string> decode_update(std::span<const std::uint8_t> bytes);

const char* content_name(ContentRef ref);

}  // namespace wenlo::text
