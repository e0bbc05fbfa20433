#include "core/notes/gzip.hpp"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace wenlo {
namespace {

class Inflater {
 public:
  Inflater() { ok_ = inflateInit2(&stream_, 16 + MAX_WBITS) == Z_OK; }  // 16: gzip wrapper only
  ~Inflater() {
    if (ok_) inflateEnd(&stream_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  bool ok() const { return ok_; }
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
  bool ok_ = false;
};

constexpr std::size_t kChunk = 64 * 1024;

}  // namespace

std::expected<std::string, GunzipFailure> gunzip(std::string_view data, std::size_t max_output) {
  Inflater inflater;
  if (!inflater.ok()) return std::unexpected(GunzipFailure::Damaged);
  z_stream& z = inflater.stream();
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  std::size_t input_left = data.size();

  std::string out;
  for (;;) {
    if (z.avail_in == 0 && input_left > 0) {
      z.avail_in = static_cast<uInt>(std::min<std::size_t>(input_left, UINT_MAX));
      input_left -= z.avail_in;
    }
    // One byte more than allowed is room enough to tell that the data is too
    // large. out.size() <= max_output here; adding the one after the
    // subtraction keeps the largest cap from wrapping to no room at all.
    const std::size_t left = max_output - out.size();
    const std::size_t room = left < kChunk ? left + 1 : kChunk;
    const std::size_t used = out.size();
    out.resize(used + room);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + used);
    z.avail_out = static_cast<uInt>(room);
    const int status = inflate(&z, Z_NO_FLUSH);
    out.resize(used + room - z.avail_out);
    if (out.size() > max_output) return std::unexpected(GunzipFailure::TooLarge);
    if (status == Z_STREAM_END) return out;
    const bool stalled = status == Z_BUF_ERROR && z.avail_in == 0 && input_left == 0;
    if ((status != Z_OK && status != Z_BUF_ERROR) || stalled) return std::unexpected(GunzipFailure::Damaged);
  }
}

}  // namespace wenlo
