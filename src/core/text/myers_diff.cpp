#include "core/text/myers_diff.hpp"

#include <utility>

namespace wenlo::text {
namespace {

class Myers {
 public:
  Myers(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b)
      : a_(a), b_(b), forward_(2 * (a.size() + b.size()) + 4), backward_(forward_.size()) {
    marks_.removed.assign(a.size(), 0);
    marks_.added.assign(b.size(), 0);
  }

  EditMarks run() {
    compare(0, static_cast<long>(a_.size()), 0, static_cast<long>(b_.size()));
    return std::move(marks_);
  }

 private:
  void compare(long a0, long a1, long b0, long b1) {
    while (a0 < a1 && b0 < b1 && a_[a0] == b_[b0]) ++a0, ++b0;
    while (a0 < a1 && b0 < b1 && a_[a1 - 1] == b_[b1 - 1]) --a1, --b1;
    if (a0 == a1) {
      for (long j = b0; j < b1; ++j) marks_.added[j] = 1;
    } else if (b0 == b1) {
      for (long i = a0; i < a1; ++i) marks_.removed[i] = 1;
    } else {
      const auto [x, y] = middle(a0, a1, b0, b1);
      compare(a0, x, b0, y);
      compare(x, a1, y, b1);
    }
  }

  // A point on a shortest path, found where the paths searched from both
  // ends meet. Neither range is empty and the ranges share no prefix or
  // suffix, so the point splits the problem into two smaller ones.
  std::pair<long, long> middle(long a0, long a1, long b0, long b1) {
    const long n = a1 - a0;
    const long m = b1 - b0;
    const long delta = n - m;
    const bool odd = (delta & 1) != 0;
    const long max_d = (n + m + 1) / 2;
    const long off = max_d + 1;
    // forward_[off + k]: furthest x on diagonal k (x - y = k) from the start;
    // backward_[off + k]: furthest distance walked back from the end on
    // diagonal k of the reversed problem.
    for (long i = 0; i < 2 * off + 1; ++i) forward_[i] = backward_[i] = -1;
    forward_[off + 1] = 0;
    backward_[off + 1] = 0;
    for (long d = 0; d <= max_d; ++d) {
      for (long k = -d; k <= d; k += 2) {
        long x = (k == -d || (k != d && forward_[off + k - 1] < forward_[off + k + 1])) ? forward_[off + k + 1]
                                                                                      : forward_[off + k - 1] + 1;
        long y = x - k;
        while (x < n && y < m && a_[a0 + x] == b_[b0 + y]) ++x, ++y;
        forward_[off + k] = x;
        const long kb = delta - k;  // the same diagonal, seen from the end
        if (odd && kb >= -(d - 1) && kb <= d - 1 && backward_[off + kb] >= 0 && x + backward_[off + kb] >= n) {
          return {a0 + x, b0 + y};
        }
      }
      for (long k = -d; k <= d; k += 2) {
        long x = (k == -d || (k != d && backward_[off + k - 1] < backward_[off + k + 1])) ? backward_[off + k + 1]
                                                                                        : backward_[off + k - 1] + 1;
        long y = x - k;
        while (x < n && y < m && a_[a1 - 1 - x] == b_[b1 - 1 - y]) ++x, ++y;
        backward_[off + k] = x;
        const long kf = delta - k;
        if (!odd && kf >= -d && kf <= d && forward_[off + kf] >= 0 && forward_[off + kf] + x >= n) {
          const long fx = forward_[off + kf];
          return {a0 + fx, b0 + fx - kf};
        }
      }
    }
    return {a0 + n / 2, b0 + m / 2};  // not reached: the paths always meet
  }

  std::span<const std::uint32_t> a_;
  std::span<const std::uint32_t> b_;
  std::vector<long> forward_;
  std::vector<long> backward_;
  EditMarks marks_;
};

}  // namespace

EditMarks shortest_edit(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b) { return Myers(a, b).run(); }

}  // namespace wenlo::text
