#pragma once

// A value with a validity flag. Unset means "not given" as an argument and
// "not found / not a number" as a result; the value reads as zero when unset.

namespace Util {
struct Unset {};
}  // namespace Util

template <typename T>
class checked_value {
 public:
  checked_value() : value_(), valid_(false) {}
  checked_value(Util::Unset) : value_(), valid_(false) {}
  checked_value(const T& v) : value_(v), valid_(true) {}
  template <typename U>
  checked_value(const checked_value<U>& o) : value_(o.valid() ? T(o.get()) : T()), valid_(o.valid()) {}

  bool valid() const { return valid_; }
  bool IsValid() const { return valid_; }
  explicit operator bool() const { return valid_; }
  const T& get() const { return value_; }
  const T& operator*() const { return value_; }
  const T* operator->() const { return &value_; }
  T value_or(const T& fallback) const { return valid_ ? value_ : fallback; }
  void reset() {
    value_ = T();
    valid_ = false;
  }
  checked_value& operator=(const T& v) {
    value_ = v;
    valid_ = true;
    return *this;
  }
  bool operator==(const checked_value& o) const {
    return valid_ == o.valid_ && (!valid_ || value_ == o.value_);
  }
  bool operator!=(const checked_value& o) const { return !(*this == o); }

 private:
  T value_;
  bool valid_;
};

// A closed range [min, max].
template <typename T>
struct value_range {
  T min{};
  T max{};
  value_range() = default;
  value_range(T lo, T hi) : min(lo), max(hi) {}
  bool Contains(T v) const { return v >= min && v <= max; }
  T Clamp(T v) const { return v < min ? min : (v > max ? max : v); }
  T Span() const { return max - min; }
  bool operator==(const value_range& o) const { return min == o.min && max == o.max; }
  bool operator!=(const value_range& o) const { return !(*this == o); }
};

// Empty bases that forbid copying; noncopyable2 lets one class list both.
class noncopyable {
 protected:
  noncopyable() = default;
  ~noncopyable() = default;
  noncopyable(const noncopyable&) = delete;
  noncopyable& operator=(const noncopyable&) = delete;
};
class noncopyable2 : private noncopyable {
 protected:
  noncopyable2() = default;
  ~noncopyable2() = default;
};
