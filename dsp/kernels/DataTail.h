#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace DSP {

namespace data_tail_detail {

// Channel storage from the vector layer's allocation functions.
template <typename T>
struct VectorAllocator {
  typedef T value_type;
  VectorAllocator() = default;
  template <typename U>
  VectorAllocator(const VectorAllocator<U>&) {}
  T* allocate(size_t n);
  void deallocate(T* p, size_t) noexcept;
  template <typename U>
  bool operator==(const VectorAllocator<U>&) const {
    return true;
  }
  template <typename U>
  bool operator!=(const VectorAllocator<U>&) const {
    return false;
  }
};

void* AllocateBytes(size_t bytes);
void FreeBytes(void* p) noexcept;

template <typename T>
T* VectorAllocator<T>::allocate(size_t n) {
  if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
  return static_cast<T*>(AllocateBytes(n * sizeof(T)));
}

template <typename T>
void VectorAllocator<T>::deallocate(T* p, size_t) noexcept {
  FreeBytes(p);
}

template <typename T>
using Array = std::vector<T, VectorAllocator<T>>;

// Fields and block operations shared by the planar history buffers. Every
// channel holds preroll + capacity frames; `fill` frames are valid from the
// start of each (in circular use, the write position). Sizes and positions
// are the caller's contract and are not checked.
template <typename T>
class DataTailCore {
 public:
  typedef T Sample;

  Array<T*> channelPointers;  // start of each channel; none when it holds no frames
  std::vector<Array<T>> channelStorage;
  Array<T*> offsetPointers;  // table returned by GetChannelPointers
  int preroll = 0;
  int fill = 0;
  int capacity = 0;
  int numChannels = 0;
  int sampleRate = 0;  // carried, never used in computation

  int GetTotal() const { return preroll + capacity; }

  // Copies in[i][offset, offset + n) behind the valid frames.
  void Write(const T* const* in, unsigned n, int offset);
  // Copies the first n frames to out[i] + offset, then consumes them.
  void Read(T* const* out, unsigned n, int offset);
  // Drops min(n, fill) frames from the front.
  void Consume(unsigned n);
  // Drops n frames from the front and keeps up to `preroll` following frames
  // as history.
  void Advance(int n);
  // fill = preroll; every frame set to value.
  void Reset(T value = T(0));
  // fill = preroll; the pre-roll frames silenced.
  void ClearPreroll();
  // The channel pointers advanced by offset; valid until the next call.
  T** GetChannelPointers(unsigned offset = 0);
  // Circular write at the position `fill`; only the last total frames of a
  // longer block are kept.
  void WriteCirc(const T* const* in, unsigned n, int offset);
  // Reads n frames starting `position` frames from the write position, into
  // out[c] + outOffset for every channel (channel -1) or only that channel.
  void ReadCirc(T* const* out, unsigned n, int position, int outOffset, int channel) const;
  // Floats allocated for channel 0; 0 without channel storage.
  unsigned GetAllocatedFrames() const;
  // Reserves storage for later set-ups without changing the configuration.
  void SetNumChannels(int channels, int reserveFrames);

 protected:
  void InitStorage(int channels, int rate, int cap, int pre, bool zero, bool freeSurplus);
  void ChangeCapacity(int cap, bool freeSurplus);
  void ChangePreroll(int pre, bool freeSurplus);
  // Copies the configuration and the first `frames` frames of every channel.
  void CopyFrom(const DataTailCore& src, int frames, bool freeSurplus);
};

}  // namespace data_tail_detail

// Planar multichannel float FIFO, history buffer, latency delay or row
// array. Init never frees channel arrays, so re-initialising within sizes
// reached before (or reserved with SetNumChannels) does not allocate.
class DataTail : public data_tail_detail::DataTailCore<float> {
 public:
  DataTail() = default;
  DataTail(int channels, int capacity);
  DataTail(int channels, int capacity, int preroll);
  // Copies the configuration and the valid frames only.
  DataTail(const DataTail& other);
  DataTail& operator=(const DataTail& other);
  virtual ~DataTail();

  // Keeps the pre-roll frames; a total of 0 or less becomes capacity 1.
  virtual void SetCapacity(int capacity);

  // zero: fill = preroll and all frames 0; otherwise fill and samples stay.
  void Init(int channels, int sampleRate, int capacity, int preroll, bool zero);
  // Init, then the buffer counts as full.
  void InitFilled(int channels, int sampleRate, int capacity, int preroll, bool zero);
  // Keeps the valid frames aligned to their end: zeros are inserted in front
  // or frames dropped from the front.
  void SetPreroll(int preroll);

  int GetStateSize() const;
  // Header (channels, sample rate, total, fill) and as many samples per
  // channel as fit; returns the bytes written (0 when bytes < 16).
  unsigned SaveState(void* buffer, unsigned bytes) const;
  // Returns the bytes consumed, or 0 with nothing changed when the record is
  // malformed or shorter than its header says.
  unsigned LoadState(const void* buffer, unsigned bytes);
};

// Circular use of DataTail (WriteCirc, ReadCirc); copies hold every frame.
class DataTailCirc : public DataTail {
 public:
  DataTailCirc() = default;
  DataTailCirc(int channels, int capacity) : DataTail(channels, capacity) {}
  DataTailCirc(int channels, int capacity, int preroll) : DataTail(channels, capacity, preroll) {}
  DataTailCirc(const DataTailCirc& other);
  DataTailCirc& operator=(const DataTailCirc& other);
  ~DataTailCirc() override;
};

// DataTail of any sample type whose Init frees surplus channel arrays.
template <typename T>
class DataTailT : public data_tail_detail::DataTailCore<T> {
 public:
  DataTailT();
  DataTailT(int channels, int capacity);
  DataTailT(int channels, int capacity, int preroll);
  DataTailT(const DataTailT& other);
  DataTailT& operator=(const DataTailT& other);
  virtual ~DataTailT();

  virtual void SetCapacity(int capacity);
  void Init(int channels, int sampleRate, int capacity, int preroll, bool zero);
  void InitFilled(int channels, int sampleRate, int capacity, int preroll, bool zero);
  void SetPreroll(int preroll);
};

extern template class DataTailT<float>;
extern template class DataTailT<double>;

// One channel of float history.
class DataTail1D {
 public:
  DataTail1D() = default;
  // Pre-roll 0, `capacity` silent frames.
  explicit DataTail1D(int capacity);
  DataTail1D(const DataTail1D& other);
  DataTail1D& operator=(const DataTail1D& other);
  virtual ~DataTail1D();

  virtual void SetCapacity(int capacity);
  // Sizes the array to exactly preroll + capacity frames.
  void Init(int capacity, int preroll, bool zero);
  void Write(const float* in, unsigned n, int offset);
  void Reset(float value = 0.0f);
  void Consume(unsigned n);
  void Advance(int n);
  // Reserves room for that many frames, then keeps at least one element.
  void Reserve(int frames);

  int GetTotal() const { return preroll + capacity; }

  data_tail_detail::Array<float> data;
  int preroll = 0;
  int fill = 0;
  int capacity = 0;
};

}  // namespace DSP
