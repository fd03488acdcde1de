#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

namespace DSP {

// One channel's window: first sample and frame count.
template <typename T>
struct ChannelSpan {
  T* data = nullptr;
  uint64_t frames = 0;
  ChannelSpan() = default;
  ChannelSpan(T* p, uint64_t n) : data(p), frames(n) {}
};

namespace multichannel_buffer_detail {

class view_canary;

// Link of the list through which a buffer empties the views made from it.
struct canary_node {
  view_canary* target = nullptr;
  canary_node* prev = nullptr;
  canary_node* next = nullptr;
};

// Links node directly behind pos.
inline void link_after(canary_node& pos, canary_node& node) {
  node.prev = &pos;
  node.next = pos.next;
  if (pos.next) pos.next->prev = &node;
  pos.next = &node;
}

inline void unlink(canary_node& node) {
  if (node.next) node.next->prev = node.prev;
  if (node.prev) node.prev->next = node.next;
  node.prev = nullptr;
  node.next = nullptr;
}

class view_canary {
 public:
  virtual void invalidate() = 0;
  virtual ~view_canary() = default;
};

}  // namespace multichannel_buffer_detail

template <typename T>
class MultichannelBufferView;

// Planar float audio: numChannels stretches of `capacity` frames in one
// block, with a channel pointer table for routines that take channel arrays.
// Storage is zeroed when it grows; the capacity grows to exactly what is asked
// and never shrinks (except through assignment, which reuses the block).
// Views made from a buffer are emptied when it dies; they are not updated when
// it reallocates, so make them again after a resize or frame-count change.
class MultichannelBuffer {
 public:
  explicit MultichannelBuffer(unsigned channels);
  MultichannelBuffer(unsigned channels, unsigned frames);
  MultichannelBuffer(const MultichannelBuffer& other);
  // Reuses this buffer's storage; the channel count and frames come from other.
  MultichannelBuffer& operator=(const MultichannelBuffer& other);
  ~MultichannelBuffer();

  // Reserves room for `frames` frames per channel, keeping the frames in use.
  void resize(unsigned frames);
  void updateChannelPointers();
  // resize(n), numFrames = n, updateChannelPointers(); shrinking keeps the capacity.
  void setNumFrames(unsigned frames);
  // Appends other's frames behind this buffer's; false (nothing changed) when
  // the channel counts differ.
  bool append(const MultichannelBuffer& other);

  unsigned getNumChannels() const { return numChannels_; }
  unsigned getNumFrames() const { return numFrames_; }
  unsigned getCapacity() const { return capacity_; }
  float* const* getChannelPointers() const { return channelPointers_.data(); }
  float** getChannelPointers() { return channelPointers_.data(); }
  float* channel(unsigned i) const { return channelPointers_[i]; }
  const std::vector<ChannelSpan<float>>& getChannelSpans() const { return channelSpans_; }

 private:
  template <typename T>
  friend class MultichannelBufferView;

  unsigned numChannels_;
  unsigned capacity_ = 0;
  unsigned numFrames_ = 0;
  std::vector<float> data_;
  std::vector<float*> channelPointers_;
  std::vector<ChannelSpan<float>> channelSpans_;
  mutable multichannel_buffer_detail::canary_node head_;
};

// A non-owning window of at most kMaxChannels channels, built on the stack
// without allocating. T is float or float const.
template <typename T>
class MultichannelBufferView : public multichannel_buffer_detail::view_canary {
 public:
  static constexpr unsigned kMaxChannels = 24;

  MultichannelBufferView() { clearTables(); }

  // The buffer must have at most kMaxChannels channels.
  explicit MultichannelBufferView(const MultichannelBuffer& buffer) {
    clearTables();
    numChannels_ = buffer.numChannels_ < kMaxChannels ? buffer.numChannels_ : kMaxChannels;
    numFrames_ = buffer.numFrames_;
    for (unsigned i = 0; i < numChannels_; ++i)
      spans_[i] = ChannelSpan<T>(buffer.channelSpans_[i].data, buffer.channelSpans_[i].frames);
    deriveChannels();
    node_.target = this;
    multichannel_buffer_detail::link_after(buffer.head_, node_);
  }

  // A view of raw channel arrays; nothing will empty it.
  MultichannelBufferView(unsigned channels, unsigned frames, T* const* pointers) {
    clearTables();
    numChannels_ = channels < kMaxChannels ? channels : kMaxChannels;
    numFrames_ = frames;
    for (unsigned i = 0; i < numChannels_; ++i) spans_[i] = ChannelSpan<T>(pointers[i], frames);
    deriveChannels();
  }

  MultichannelBufferView(const MultichannelBufferView& other) { copyFrom(other); }

  template <typename U, typename = typename std::enable_if<std::is_same<U, float>::value &&
                                                           std::is_same<T, const float>::value>::type>
  MultichannelBufferView(const MultichannelBufferView<U>& other) {
    copyFrom(other);
  }

  MultichannelBufferView& operator=(const MultichannelBufferView& other) {
    if (this != &other) {
      multichannel_buffer_detail::unlink(node_);
      copyFrom(other);
    }
    return *this;
  }

  ~MultichannelBufferView() override { multichannel_buffer_detail::unlink(node_); }

  // Every span becomes (none, numFrames) and every channel pointer none.
  void invalidate() override {
    for (unsigned i = 0; i < kMaxChannels; ++i) {
      spans_[i] = ChannelSpan<T>(nullptr, numFrames_);
      channels_[i] = nullptr;
    }
  }

  // The first n frames (the whole view when it is shorter).
  MultichannelBufferView first(unsigned n) const {
    MultichannelBufferView v(*this);
    unsigned cut = numFrames_ - (n < numFrames_ ? n : numFrames_);
    for (unsigned i = 0; i < v.numChannels_; ++i) v.spans_[i].frames -= cut;
    v.numFrames_ -= cut;
    return v;
  }

  // The view without its first n frames (0 frames, pointers at the end, when
  // it is shorter).
  MultichannelBufferView skip(unsigned n) const {
    MultichannelBufferView v(*this);
    unsigned k = n < numFrames_ ? n : numFrames_;
    for (unsigned i = 0; i < v.numChannels_; ++i) {
      if (v.spans_[i].data) v.spans_[i].data += k;
      v.spans_[i].frames -= k;
      if (v.channels_[i]) v.channels_[i] += k;
    }
    v.numFrames_ -= k;
    return v;
  }

  unsigned getNumChannels() const { return numChannels_; }
  unsigned getNumFrames() const { return numFrames_; }
  T* const* getChannelPointers() const { return channels_; }
  T* channel(unsigned i) const { return channels_[i]; }
  const ChannelSpan<T>& span(unsigned i) const { return spans_[i]; }

 private:
  template <typename U>
  friend class MultichannelBufferView;

  void clearTables() {
    for (unsigned i = 0; i < kMaxChannels; ++i) {
      spans_[i] = ChannelSpan<T>();
      channels_[i] = nullptr;
    }
  }

  void deriveChannels() {
    for (unsigned i = 0; i < kMaxChannels; ++i) channels_[i] = spans_[i].frames ? spans_[i].data : nullptr;
  }

  template <typename U>
  void copyFrom(const MultichannelBufferView<U>& other) {
    numChannels_ = other.numChannels_;
    numFrames_ = other.numFrames_;
    for (unsigned i = 0; i < kMaxChannels; ++i) {
      spans_[i] = ChannelSpan<T>(other.spans_[i].data, other.spans_[i].frames);
      channels_[i] = other.channels_[i];
    }
    node_.target = this;
    node_.prev = nullptr;
    node_.next = nullptr;
    multichannel_buffer_detail::link_after(const_cast<multichannel_buffer_detail::canary_node&>(other.node_), node_);
  }

  unsigned numChannels_ = 0;
  ChannelSpan<T> spans_[kMaxChannels];
  T* channels_[kMaxChannels];
  unsigned numFrames_ = 0;
  multichannel_buffer_detail::canary_node node_;
};

}  // namespace DSP
