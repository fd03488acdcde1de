/*
 * Keeps planar sample history: each channel is one contiguous block of pre-roll plus capacity
 * frames, and one fill count shared by the channels says where the next write lands. Linear use
 * appends at fill and moves the remaining frames back to frame 0 when some are taken, while
 * circular use leaves the samples in place and wraps fill instead. InitStorage sizes the blocks
 * and rebuilds the pointer tables, so it must run before samples move; copying, resizing and state
 * loading are built on it. The multichannel classes differ in whether a set-up drops surplus
 * channel arrays, and the one-channel class repeats the linear logic on its own array.
 */
#include "dsp/kernels/DataTail.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "math/IPPMemory.h"

namespace DSP {

namespace data_tail_detail {

// Channels start on a cache line: kernels that lay out their taps by where
// the input lies within a vector then find the same layout in every
// instance, and their results do not depend on where the heap put them.
// The block is the exact size asked for, so that a sanitizer sees the first
// element written past the end.
void* AllocateBytes(size_t bytes) {
  // The limit applies to one block, hence to one channel: 1073741823 floats at most. It also keeps
  // byte counts for a channel within 32 bits.
  if (bytes > UINT32_MAX) throw std::bad_alloc();
  constexpr size_t kLine = 64;
  void* p = nullptr;
  // A request for zero bytes may legally yield null, so at least one byte is asked for and null
  // can only mean failure.
  if (posix_memalign(&p, kLine, std::max<size_t>(1, bytes)) != 0 || !p) throw std::bad_alloc();
  return p;
}

void FreeBytes(void* p) noexcept { std::free(p); }

namespace {

// The overloads let the templates pick the routine by sample type; counts are samples, not bytes.
// The move must accept overlapping ranges, because Consume and Advance shift a channel within
// itself.
inline void MoveN(unsigned n, const float* src, float* dst) { IPP::Move_32f(n, src, dst); }
inline void MoveN(unsigned n, const double* src, double* dst) { IPP::Move_64f(n, src, dst); }
inline void SetN(unsigned n, float* dst, float v) { IPP::Set_32f(n, dst, v); }
inline void SetN(unsigned n, double* dst, double v) { IPP::Set_64f(n, dst, v); }

}  // namespace

// Without zero, fill keeps its old value, so a caller such as CopyFrom has to set it afterwards.
template <typename T>
void DataTailCore<T>::InitStorage(int channels, int rate, int cap, int pre, bool zero, bool freeSurplus) {
  numChannels = channels;
  sampleRate = rate;
  capacity = cap;
  preroll = pre;
  size_t ch = channels > 0 ? static_cast<size_t>(channels) : 0;
  channelPointers.resize(ch);
  // Unless surplus is freed, going from 8 channels to 2 keeps six unused arrays, so channelStorage
  // can be longer than numChannels and loops must be bounded by numChannels.
  if (freeSurplus || channelStorage.size() < ch) channelStorage.resize(ch);
  int totalFrames = pre + cap;
  size_t total = totalFrames > 0 ? static_cast<size_t>(totalFrames) : 0;
  for (size_t i = 0; i < ch; ++i) {
    // Growth can move the block, so the channel pointer is taken after the resize and pointers
    // obtained earlier become invalid. Shrinking keeps the vector's memory.
    channelStorage[i].resize(total);
    channelPointers[i] = total ? channelStorage[i].data() : nullptr;
  }
  // Sized here so that GetChannelPointers can fill the table without allocating.
  offsetPointers.resize(ch);
  if (zero) {
    // The silent pre-roll counts as valid history: with pre-roll 3 and capacity 8, the first write
    // lands at frame 3 of 11.
    fill = preroll;
    for (size_t i = 0; i < ch; ++i)
      if (total) SetN(static_cast<unsigned>(total), channelPointers[i], T(0));
  }
}

// frames must not exceed the source's total. Frames behind them are not copied, and fill is set
// last because InitStorage leaves it alone here.
template <typename T>
void DataTailCore<T>::CopyFrom(const DataTailCore& src, int frames, bool freeSurplus) {
  InitStorage(src.numChannels, src.sampleRate, src.capacity, src.preroll, false, freeSurplus);
  if (frames > 0)
    for (int c = 0; c < numChannels; ++c)
      IPP::Copy_8u(static_cast<uint32_t>(frames * sizeof(T)), src.channelPointers[c], channelPointers[c]);
  fill = src.fill;
}

// Only the pre-roll survives, staged in a temporary because InitStorage zeroes everything. With
// pre-roll 4 and fill 10, frames 0 to 3 are kept, 4 to 9 are discarded and fill returns to 4.
template <typename T>
void DataTailCore<T>::ChangeCapacity(int cap, bool freeSurplus) {
  if (preroll + cap <= 0) cap = 1;
  if (preroll == 0) {
    InitStorage(numChannels, sampleRate, cap, 0, true, freeSurplus);
    return;
  }
  // A negative capacity makes the total smaller than the pre-roll, so the count is bounded by the
  // frames that exist, here and again after resizing.
  int keep = std::min(preroll, GetTotal());
  std::vector<T> saved(static_cast<size_t>(std::max(keep, 0)) * std::max(numChannels, 0));
  for (int c = 0; c < numChannels && keep > 0; ++c)
    MoveN(static_cast<unsigned>(keep), channelPointers[c], saved.data() + static_cast<size_t>(c) * keep);
  InitStorage(numChannels, sampleRate, cap, preroll, true, freeSurplus);
  keep = std::min(keep, GetTotal());
  for (int c = 0; c < numChannels && keep > 0; ++c)
    MoveN(static_cast<unsigned>(keep), saved.data() + static_cast<size_t>(c) * keep, channelPointers[c]);
  fill = preroll;
}

// Capacity stays, so the total changes by the same amount as the pre-roll. Going from 2 to 5 with
// fill 6 puts the saved frames at 3 to 8 behind three zeros, and fill becomes 9; going back drops
// the three oldest and fill is 6 again.
template <typename T>
void DataTailCore<T>::ChangePreroll(int pre, bool freeSurplus) {
  int oldPreroll = preroll;
  int oldFill = std::max(0, std::min(fill, GetTotal()));
  size_t ch = static_cast<size_t>(std::max(numChannels, 0));
  std::vector<T> saved(static_cast<size_t>(oldFill) * ch);
  for (size_t c = 0; c < ch && oldFill > 0; ++c)
    MoveN(static_cast<unsigned>(oldFill), channelPointers[c], saved.data() + c * oldFill);
  InitStorage(numChannels, sampleRate, capacity, pre, true, freeSurplus);
  if (pre >= oldPreroll) {
    int d = pre - oldPreroll;
    for (size_t c = 0; c < ch && oldFill > 0; ++c)
      MoveN(static_cast<unsigned>(oldFill), saved.data() + c * oldFill, channelPointers[c] + d);
    fill = d + oldFill;
  } else {
    int d = oldPreroll - pre;
    int rest = oldFill - d;
    // More frames are to be dropped than are held, so nothing remains and fill becomes 0 rather
    // than the new pre-roll.
    if (rest <= 0) {
      fill = 0;
      return;
    }
    for (size_t c = 0; c < ch; ++c)
      MoveN(static_cast<unsigned>(rest), saved.data() + c * oldFill + d, channelPointers[c]);
    fill = rest;
  }
}

// The caller must ensure that fill + n does not exceed the total.
template <typename T>
void DataTailCore<T>::Write(const T* const* in, unsigned n, int offset) {
  if (n == 0) return;
  for (int c = 0; c < numChannels; ++c) MoveN(n, in[c] + offset, channelPointers[c] + fill);
  fill += static_cast<int>(n);
}

// The caller must ensure n <= fill: the copy takes n frames regardless, and only Consume clamps.
template <typename T>
void DataTailCore<T>::Read(T* const* out, unsigned n, int offset) {
  if (n == 0) return;
  for (int c = 0; c < numChannels; ++c) MoveN(n, channelPointers[c], out[c] + offset);
  Consume(n);
}

template <typename T>
void DataTailCore<T>::Consume(unsigned n) {
  if (n == 0 || fill <= 0) return;
  // The cast relies on the fill <= 0 test above, since a negative fill would turn into a huge
  // count. With fill 10 and n 4, frames 4 to 9 move to 0 to 5 and fill becomes 6.
  unsigned k = std::min(n, static_cast<unsigned>(fill));
  unsigned rest = static_cast<unsigned>(fill) - k;
  if (rest)
    for (int c = 0; c < numChannels; ++c) MoveN(rest, channelPointers[c] + k, channelPointers[c]);
  fill -= static_cast<int>(k);
}

// Unlike Consume, this discards frames beyond the history. With pre-roll 4, fill 12 and n 5,
// frames 5 to 8 move to the front, 9 to 11 are lost and fill is 4. With fill 7 only two frames are
// left to keep, so fill is 2.
template <typename T>
void DataTailCore<T>::Advance(int n) {
  if (n <= 0) return;
  int keep = fill >= n + preroll ? preroll : fill - n;
  if (keep < 0) keep = 0;
  if (keep > 0)
    for (int c = 0; c < numChannels; ++c)
      MoveN(static_cast<unsigned>(keep), channelPointers[c] + n, channelPointers[c]);
  fill = keep;
}

template <typename T>
void DataTailCore<T>::Reset(T value) {
  fill = preroll;
  int total = GetTotal();
  if (total <= 0) return;
  for (int c = 0; c < numChannels; ++c) SetN(static_cast<unsigned>(total), channelPointers[c], value);
}

// Frames behind the pre-roll keep their old samples; in linear use they lie outside fill until a
// write replaces them.
template <typename T>
void DataTailCore<T>::ClearPreroll() {
  fill = preroll;
  if (preroll <= 0) return;
  for (int c = 0; c < numChannels; ++c) SetN(static_cast<unsigned>(preroll), channelPointers[c], T(0));
}

template <typename T>
T** DataTailCore<T>::GetChannelPointers(unsigned offset) {
  for (int c = 0; c < numChannels; ++c) offsetPointers[c] = channelPointers[c] + offset;
  return offsetPointers.data();
}

// fill must lie between 0 and the total. With total 8, fill 6 and n 5, two frames go to 6 and 7,
// three to 0 to 2, and fill becomes 3.
template <typename T>
void DataTailCore<T>::WriteCirc(const T* const* in, unsigned n, int offset) {
  unsigned total = static_cast<unsigned>(GetTotal());
  // A block of 20 frames for a total of 8 skips its first 12. The write still starts at fill.
  if (n > total) {
    offset += static_cast<int>(n - total);
    n = total;
  }
  if (n == 0) return;
  unsigned pos = static_cast<unsigned>(fill);
  // A write ending exactly at the end leaves fill equal to the total, not 0. The next write then
  // has no room there and starts at frame 0, and ReadCirc's modulo maps that position to 0.
  if (pos + n <= total) {
    for (int c = 0; c < numChannels; ++c) MoveN(n, in[c] + offset, channelPointers[c] + pos);
    fill += static_cast<int>(n);
    return;
  }
  unsigned room = total - pos;
  for (int c = 0; c < numChannels; ++c) {
    if (room) MoveN(room, in[c] + offset, channelPointers[c] + pos);
    MoveN(n - room, in[c] + offset + room, channelPointers[c]);
  }
  fill = static_cast<int>(n - room);
}

// A negative position looks back: with total 8, fill 3 and position -5 the read starts at frame 6
// and returns the newest five frames, 6, 7, 0, 1, 2. n must not exceed the total, as only one wrap
// is handled.
template <typename T>
void DataTailCore<T>::ReadCirc(T* const* out, unsigned n, int position, int outOffset, int channel) const {
  int total = GetTotal();
  if (n == 0 || total <= 0) return;
  // The wider type keeps the sum from overflowing, and the remainder keeps the sign of a negative
  // sum, hence the correction below.
  long long p = (static_cast<long long>(fill) + position) % total;
  if (p < 0) p += total;
  // A single channel is still written to out[channel], not out[0].
  int first = channel < 0 ? 0 : channel;
  int end = channel < 0 ? numChannels : channel + 1;
  unsigned up = static_cast<unsigned>(p);
  unsigned utotal = static_cast<unsigned>(total);
  for (int c = first; c < end; ++c) {
    if (up + n <= utotal) {
      MoveN(n, channelPointers[c] + up, out[c] + outOffset);
    } else {
      unsigned part = utotal - up;
      MoveN(part, channelPointers[c] + up, out[c] + outOffset);
      MoveN(n - part, channelPointers[c], out[c] + outOffset + part);
    }
  }
}

// This is the vector's capacity, which can exceed the frames in use after a smaller set-up.
template <typename T>
unsigned DataTailCore<T>::GetAllocatedFrames() const {
  return channelStorage.empty() ? 0u : static_cast<unsigned>(channelStorage[0].capacity());
}

// numChannels, capacity and fill stay as they were, so an Init must follow before the block
// operations use the new layout.
template <typename T>
void DataTailCore<T>::SetNumChannels(int channels, int reserveFrames) {
  size_t ch = channels > 0 ? static_cast<size_t>(channels) : 0;
  channelPointers.resize(ch);
  offsetPointers.reserve(ch);
  channelStorage.resize(ch);
  for (size_t i = 0; i < ch; ++i) {
    Array<T>& a = channelStorage[i];
    if (reserveFrames > 0 && a.capacity() < static_cast<size_t>(reserveFrames))
      a.reserve(static_cast<size_t>(reserveFrames));
    // One element gives the channel a real address even when nothing was reserved.
    if (a.empty()) a.resize(1);
    channelPointers[i] = a.data();
  }
}

// The member definitions are visible only here, so another sample type needs its own instantiation
// line.
template class DataTailCore<float>;
template class DataTailCore<double>;

}  // namespace data_tail_detail

// DataTail

DataTail::DataTail(int channels, int capacity) { Init(channels, 0, capacity, 0, true); }

DataTail::DataTail(int channels, int capacity, int preroll) { Init(channels, 0, capacity, preroll, true); }

// The pointer tables must not be copied member by member, as they would point into the other
// object's storage; CopyFrom builds new ones.
DataTail::DataTail(const DataTail& other) : DataTailCore<float>() { CopyFrom(other, other.fill, false); }

DataTail& DataTail::operator=(const DataTail& other) {
  if (this != &other) CopyFrom(other, other.fill, false);
  return *this;
}

DataTail::~DataTail() = default;

void DataTail::SetCapacity(int cap) { ChangeCapacity(cap, false); }

void DataTail::Init(int channels, int rate, int cap, int pre, bool zero) {
  InitStorage(channels, rate, cap, pre, zero, false);
}

// With fill at the total, a linear Write has no room until frames are taken out.
void DataTail::InitFilled(int channels, int rate, int cap, int pre, bool zero) {
  Init(channels, rate, cap, pre, zero);
  fill = pre + cap;
}

void DataTail::SetPreroll(int pre) { ChangePreroll(pre, false); }

// A 16-byte header plus 4 bytes per sample: 2 channels of 100 frames give 816.
int DataTail::GetStateSize() const { return GetTotal() * numChannels * 4 + 16; }

namespace {

const int kMaxStateChannels = 65536;
// At 4 bytes per sample this is 4000000000 bytes per channel, which still fits the 32-bit counts
// and the limit in AllocateBytes.
const int kMaxStateFrames = 1000000000;

// memcpy allows a buffer of any alignment. Integers and samples are stored in the machine's own
// byte order.
void PutInt(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }
int32_t GetInt(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

// Saves all frames, not just the valid ones. A short buffer gets fewer frames per channel while
// the header keeps the full total: 416 bytes for 2 channels of 100 frames hold 50 each, and
// LoadState refuses that record because it needs 816.
unsigned DataTail::SaveState(void* buffer, unsigned bytes) const {
  if (bytes < 16) return 0;
  uint8_t* p = static_cast<uint8_t*>(buffer);
  int total = GetTotal();
  PutInt(p, numChannels);
  PutInt(p + 4, sampleRate);
  PutInt(p + 8, total);
  PutInt(p + 12, fill);
  if (numChannels <= 0 || total <= 0) return 16;
  unsigned n = std::min(static_cast<unsigned>(total), ((bytes - 16) / 4) / static_cast<unsigned>(numChannels));
  uint8_t* q = p + 16;
  for (int c = 0; c < numChannels; ++c, q += n * 4) IPP::Copy_8u(n * 4, channelPointers[c], q);
  return 16 + n * 4 * static_cast<unsigned>(numChannels);
}

// The pre-roll is not in the record, so the buffer comes back with pre-roll 0 and a capacity equal
// to the saved total. All checks precede Init, which overwrites the current contents.
unsigned DataTail::LoadState(const void* buffer, unsigned bytes) {
  if (!buffer || bytes < 16) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(buffer);
  int32_t channels = GetInt(p);
  int32_t rate = GetInt(p + 4);
  int32_t total = GetInt(p + 8);
  int32_t recordFill = GetInt(p + 12);
  if (channels < 1 || channels > kMaxStateChannels) return 0;
  if (total < 1 || total > kMaxStateFrames) return 0;
  // The record must hold the fill level within its frames and every sample
  // its header announces.
  if (recordFill < 0 || recordFill > total) return 0;
  // The product can far exceed 32 bits, so it is formed in 64 bits before being compared with the
  // buffer size.
  uint64_t needed = 16 + 4ull * static_cast<uint64_t>(channels) * static_cast<uint64_t>(total);
  if (needed > bytes) return 0;
  Init(channels, rate, total, 0, true);
  // Must follow Init, which resets fill to 0.
  fill = recordFill;
  const uint8_t* q = p + 16;
  unsigned frameBytes = static_cast<unsigned>(total) * 4u;
  for (int c = 0; c < channels; ++c, q += frameBytes) IPP::Copy_8u(frameBytes, q, channelPointers[c]);
  return static_cast<unsigned>(needed);
}

// DataTailCirc

DataTailCirc::DataTailCirc(const DataTailCirc& other) : DataTail() { CopyFrom(other, other.GetTotal(), false); }

// In circular use fill is only the write position and the frames behind it are older history, so
// the whole total is copied.
DataTailCirc& DataTailCirc::operator=(const DataTailCirc& other) {
  if (this != &other) CopyFrom(other, other.GetTotal(), false);
  return *this;
}

DataTailCirc::~DataTailCirc() = default;

// DataTailT

template <typename T>
DataTailT<T>::DataTailT() = default;

template <typename T>
DataTailT<T>::DataTailT(int channels, int cap) {
  Init(channels, 0, cap, 0, true);
}

template <typename T>
DataTailT<T>::DataTailT(int channels, int cap, int pre) {
  Init(channels, 0, cap, pre, true);
}

// Surplus channel arrays are released, unlike in DataTail. The this-> prefix is needed because the
// base class depends on T.
template <typename T>
DataTailT<T>::DataTailT(const DataTailT& other) : data_tail_detail::DataTailCore<T>() {
  this->CopyFrom(other, other.fill, true);
}

template <typename T>
DataTailT<T>& DataTailT<T>::operator=(const DataTailT& other) {
  if (this != &other) this->CopyFrom(other, other.fill, true);
  return *this;
}

template <typename T>
DataTailT<T>::~DataTailT() = default;

template <typename T>
void DataTailT<T>::SetCapacity(int cap) {
  this->ChangeCapacity(cap, true);
}

// Going from 8 channels to 2 and back allocates again, because the six surplus arrays are freed.
template <typename T>
void DataTailT<T>::Init(int channels, int rate, int cap, int pre, bool zero) {
  this->InitStorage(channels, rate, cap, pre, zero, true);
}

template <typename T>
void DataTailT<T>::InitFilled(int channels, int rate, int cap, int pre, bool zero) {
  Init(channels, rate, cap, pre, zero);
  this->fill = pre + cap;
}

template <typename T>
void DataTailT<T>::SetPreroll(int pre) {
  this->ChangePreroll(pre, true);
}

template class DataTailT<float>;
template class DataTailT<double>;

// DataTail1D

DataTail1D::DataTail1D(int cap) { Init(cap, 0, true); }

// The vector copies its own samples and there is no pointer table to rebuild, so a member-wise
// copy of the whole array suffices.
DataTail1D::DataTail1D(const DataTail1D& other)
    : data(other.data), preroll(other.preroll), fill(other.fill), capacity(other.capacity) {}

DataTail1D& DataTail1D::operator=(const DataTail1D& other) {
  if (this != &other) {
    data = other.data;
    preroll = other.preroll;
    fill = other.fill;
    capacity = other.capacity;
  }
  return *this;
}

DataTail1D::~DataTail1D() = default;

// Without zero, fill is left for the caller to set. Growing may move the array and invalidate
// pointers into it.
void DataTail1D::Init(int cap, int pre, bool zero) {
  capacity = cap;
  preroll = pre;
  int total = pre + cap;
  data.resize(total > 0 ? static_cast<size_t>(total) : 0);
  if (zero) {
    fill = preroll;
    if (!data.empty()) IPP::Set_32f(static_cast<uint32_t>(data.size()), data.data(), 0.0f);
  }
}

// Follows ChangeCapacity: the pre-roll is staged in a temporary, and queued frames behind it are
// discarded.
void DataTail1D::SetCapacity(int cap) {
  if (preroll + cap <= 0) cap = 1;
  if (preroll == 0) {
    Init(cap, 0, true);
    return;
  }
  int keep = std::min(preroll, GetTotal());
  std::vector<float> saved(data.begin(), data.begin() + std::max(keep, 0));
  Init(cap, preroll, true);
  keep = std::min(keep, GetTotal());
  if (keep > 0) IPP::Copy_32f(static_cast<uint32_t>(keep), saved.data(), data.data());
  fill = preroll;
}

void DataTail1D::Write(const float* in, unsigned n, int offset) {
  if (n == 0) return;
  IPP::Move_32f(n, in + offset, data.data() + fill);
  fill += static_cast<int>(n);
}

void DataTail1D::Reset(float value) {
  fill = preroll;
  if (!data.empty()) IPP::Set_32f(static_cast<uint32_t>(data.size()), data.data(), value);
}

void DataTail1D::Consume(unsigned n) {
  if (n == 0 || fill <= 0) return;
  unsigned k = std::min(n, static_cast<unsigned>(fill));
  unsigned rest = static_cast<unsigned>(fill) - k;
  if (rest) IPP::Move_32f(rest, data.data() + k, data.data());
  fill -= static_cast<int>(k);
}

// Same rule as the multichannel Advance: at most the pre-roll remains, and later frames are
// dropped.
void DataTail1D::Advance(int n) {
  if (n <= 0) return;
  int keep = fill >= n + preroll ? preroll : fill - n;
  if (keep < 0) keep = 0;
  if (keep > 0) IPP::Move_32f(static_cast<uint32_t>(keep), data.data() + n, data.data());
  fill = keep;
}

// pre-roll, capacity and fill do not change, so the array can hold one element while GetTotal is
// 0.
void DataTail1D::Reserve(int frames) {
  if (frames > 0 && data.capacity() < static_cast<size_t>(frames)) data.reserve(static_cast<size_t>(frames));
  if (data.empty()) data.resize(1);
}

}  // namespace DSP
