// A 32-byte key that leaves no copy behind: it cannot be copied, its bytes
// are overwritten with zeros when it goes (a move wipes the source too), and
// it has no printed or JSON form, so it cannot end up in a log or a file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <span>

namespace wenlo {

class SecretKey {
 public:
  static constexpr std::size_t kSize = 32;

  SecretKey() = default;  // all zeros
  explicit SecretKey(std::span<const std::uint8_t, kSize> bytes);
  ~SecretKey();
  SecretKey(SecretKey&& other) noexcept;
  SecretKey& operator=(SecretKey&& other) noexcept;
  SecretKey(const SecretKey&) = delete;
  SecretKey& operator=(const SecretKey&) = delete;

  std::span<const std::uint8_t, kSize> bytes() const { return bytes_; }
  std::span<std::uint8_t, kSize> bytes() { return bytes_; }

  // Neither a stream nor a test framework ever sees the bytes.
  friend std::ostream& operator<<(std::ostream&, const SecretKey&) = delete;
  friend void PrintTo(const SecretKey&, std::ostream* out);

 private:
  std::array<std::uint8_t, kSize> bytes_{};
};

// Overwrites bytes with zeros in a way the compiler cannot leave out.
void wipe(std::span<std::uint8_t> bytes);

}  // namespace wenlo
