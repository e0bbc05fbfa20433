/*
 * Turns the bytes of one update into a DecodedUpdate, or into the reason they cannot be read.
 * decode_update walks the client sections, read_struct takes one struct, and read_item and
 * read_content take the parts of an Item, all drawing on the same ByteReader, so the order of the
 * reads is the format itself. Content other than text is stepped over but still measured, since a
 * struct's clock is where the one before it ended.
 */
#include "core/text/update_format.hpp"

namespace wenlo::text {
namespace {

// Shared types that carry a name after their type number.
constexpr std::uint64_t kXmlElementType = 3;
constexpr std::uint64_t kXmlHookType = 5;
constexpr std::uint64_t kLastTypeRef = 6;

Id read_id(ByteReader& in) {
  Id id;
  id.client = in.var_uint();
  id.clock = in.var_uint();
  return id;
}

// Reads an Item's content and gives its length in clock units.
std::uint64_t read_content(ByteReader& in, WireStruct& s) {
  // The returned length sets the clock of the next struct, so it must count what the format
  // counts: UTF-16 units for a string, entries for the JSON and any lists, one for a single value.
  switch (s.ref) {
    case ContentRef::Deleted:
      return in.var_uint();
    case ContentRef::Json: {
      const std::uint64_t n = in.var_count();
      for (std::uint64_t i = 0; i < n && in.ok(); ++i) in.skip_var_string();
      return n;
    }
    case ContentRef::Binary:
      in.skip_var_bytes();
      return 1;
    case ContentRef::String:
      s.text = in.var_string_utf16();
      return s.text.size();
    case ContentRef::Embed:
      in.skip_var_string();
      return 1;
    case ContentRef::Format:
      in.skip_var_string();
      in.skip_var_string();
      return 1;
    case ContentRef::Type: {
      const std::uint64_t type = in.var_uint();
      if (type > kLastTypeRef) in.fail("unknown shared type " + std::to_string(type));
      if (type == kXmlElementType || type == kXmlHookType) in.skip_var_string();
      return 1;
    }
    case ContentRef::Any: {
      const std::uint64_t n = in.var_count();
      for (std::uint64_t i = 0; i < n && in.ok(); ++i) in.skip_any();
      return n;
    }
    case ContentRef::Doc:
      in.skip_var_string();
      in.skip_any();
      return 1;
    // read_struct handles Gc and Skip itself, so what lands here is a ref from 11 to 31, which has
    // no enumerator.
    default:
      in.fail("unknown content type " + std::to_string(static_cast<int>(s.ref)));
      return 0;
  }
}

void read_item(ByteReader& in, std::uint8_t info, WireStruct& s) {
  s.has_origin = (info & kHasOrigin) != 0;
  s.has_right_origin = (info & kHasRightOrigin) != 0;
  s.has_parent_sub = (info & kHasParentSub) != 0;
  if (s.has_origin) s.origin = read_id(in);
  if (s.has_right_origin) s.right_origin = read_id(in);
  // Only an Item with no neighbours names its parent; the others share their
  // neighbours' parent.
  if (!s.has_origin && !s.has_right_origin) {
    if (in.var_uint() == 1) {
      s.parent = ParentKind::Root;
      s.root = in.var_string_utf8();
    } else {
      s.parent = ParentKind::Nested;
      // The id is read only to move past its bytes; a nested parent is recorded by kind alone.
      read_id(in);
    }
    // The flag can be set on an Item with origins too, but then no key follows, and reading one
    // would shift every later field.
    if (s.has_parent_sub) in.skip_var_string();
  }
  s.length = read_content(in, s);
}

WireStruct read_struct(ByteReader& in, std::uint64_t clock) {
  WireStruct s;
  s.clock = clock;
  const std::uint8_t info = in.u8();
  // An info byte of 0x84 is 0x80 + 4: a String Item that has an origin.
  s.ref = static_cast<ContentRef>(info & kContentMask);
  if (s.ref == ContentRef::Gc || s.ref == ContentRef::Skip) {
    s.length = in.var_uint();
  } else {
    read_item(in, info, s);
  }
  // A struct of length zero would leave its successor at the same clock.
  if (in.ok() && s.length == 0) in.fail("a struct of length zero");
  if (in.ok() && s.end() > kMaxSafeInteger) in.fail("clock out of range");
  return s;
}

}  // namespace

std::expected<DecodedUpdate, std::string> decode_update(std::span<const std::uint8_t> bytes) {
  ByteReader in(bytes);
  DecodedUpdate update;
  const std::uint64_t sections = in.var_count();
  update.clients.reserve(sections);
  for (std::uint64_t i = 0; i < sections && in.ok(); ++i) {
    const std::uint64_t count = in.var_count();
    ClientStructs section;
    section.client = in.var_uint();
    std::uint64_t clock = in.var_uint();
    section.structs.reserve(count);
    for (std::uint64_t n = 0; n < count && in.ok(); ++n) {
      section.structs.push_back(read_struct(in, clock));
      // Clocks are not sent per struct: after a section clock of 5 and a four-unit string, the
      // next struct is at 9.
      clock = section.structs.back().end();
    }
    update.clients.push_back(std::move(section));
  }
  update.deletes = DeleteSet::read(in);
  // Asked only while the reader is ok, as a read that stopped early leaves bytes behind anyway.
  if (in.ok() && in.remaining() > 0) in.fail("trailing bytes after the update");
  if (!in.ok()) return std::unexpected(in.error());
  return update;
}

const char* content_name(ContentRef ref) {
  switch (ref) {
    case ContentRef::Gc: return "GC";
    case ContentRef::Deleted: return "deleted";
    case ContentRef::Json: return "JSON";
    case ContentRef::Binary: return "binary";
    case ContentRef::String: return "string";
    case ContentRef::Embed: return "embed";
    case ContentRef::Format: return "format";
    case ContentRef::Type: return "shared type";
    case ContentRef::Any: return "any";
    case ContentRef::Doc: return "subdocument";
    case ContentRef::Skip: return "skip";
  }
  return "unknown";
}

}  // namespace wenlo::text
