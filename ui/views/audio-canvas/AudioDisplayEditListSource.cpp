/*
 * Turns reads of an edited clip into the sample layouts the calculators ask for. The public float
 * and double reads forward to templates, which fetch interleaved frames with readClip into one
 * scratch buffer, then copy, split or mix them into the caller's memory. The reader holds the
 * position and the version, so setPosition and setEditListVersion decide what the next read
 * returns. The scratch buffer and the trace text are shared by the reads, so two threads need two
 * sources, which clone provides.
 */
#include "ui/views/audio-canvas/AudioDisplayEditListSource.h"

#include <algorithm>

#include "TsBase/Util/CriticalSection.h"
#include "Vodove/Clip.h"
#include "Vodove/EditList.h"
#include "math/IPPVector.h"

namespace UI {

AudioDisplayEditListSource::AudioDisplayEditListSource(String name, std::shared_ptr<Vodove::Clip> c,
                                                       Vodove::EditListReader* r, ChannelMode mode)
    : AudioDisplaySource(std::move(name)),
      clip(std::move(c)),
      reader(r),
      singleChannelComposite(mode.singleChannelComposite),
      channel(mode.channel) {
  // The clip and reader members are already set here. With 2 channels, channel 1 is kept and
  // channel 2 is dropped, which makes a composite the mean of all. The check also keeps the offset
  // into the split buffer within range.
  if (channel.valid() && *channel >= clipChannels()) channel.reset();
}

// Defined here because the header only declares EditListReader, and the unique_ptr needs the
// complete type to delete it.
AudioDisplayEditListSource::~AudioDisplayEditListSource() = default;

uint32_t AudioDisplayEditListSource::clipChannels() const {
  const Vodove::EditList* list = reader ? reader->getList() : nullptr;
  return list ? list->getNumChannels() : 0u;
}

float AudioDisplayEditListSource::getSampleRate() { return reader ? reader->getSampleRate() : 0.0f; }

// A composite reports one channel even when the clip has none; its reads then fill that channel
// with silence.
uint32_t AudioDisplayEditListSource::getNumChannels() { return singleChannelComposite ? 1u : clipChannels(); }

uint64_t AudioDisplayEditListSource::getLength() {
  const Vodove::EditList* list = reader ? reader->getList() : nullptr;
  return list ? list->getLength(reader->getVersionIndex()) : 0;
}

uint64_t AudioDisplayEditListSource::getPosition() {
  const Vodove::EditList* list = reader ? reader->getList() : nullptr;
  if (!list) return 0;
  Atomic::ScopedLock lock(list->getLock());
  return reader->getPosition();
}

void AudioDisplayEditListSource::setPosition(uint64_t frame) {
  if (reader) reader->seek(frame);
}

// Failure takes precedence over a short read, and a full read leaves the previous text standing. A
// good read of 1000 out of 1024 frames gives "ReadInterleaved 1024 samples returned only 1000
// samples".
void AudioDisplayEditListSource::trace(const char* what, uint32_t count, uint32_t delivered, bool ok) {
  if (!ok)
    lastTrace_ = String("%1 %2 samples failed").Arg(what).Arg(count);
  else if (delivered < count)
    lastTrace_ = String("%1 %2 samples returned only %3 samples").Arg(what).Arg(count).Arg(delivered);
}

template <typename T>
bool AudioDisplayEditListSource::readClip(uint32_t count, T* dst, uint32_t& delivered) {
  // Set before the early return, so that callers copy nothing when there is no clip or reader.
  delivered = 0;
  if (!clip || !reader) return false;
  uint64_t got = 0;
  const bool ok = clip->ReadInterleaved(reader.get(), count, dst, got, nullptr);
  // The limit keeps the callers' copy loops inside buffers sized for count frames, and makes the
  // narrowing to 32 bits lossless.
  delivered = static_cast<uint32_t>(std::min<uint64_t>(got, count));
  return ok;
}

template <typename T>
bool AudioDisplayEditListSource::interleaved(uint32_t count, T* dst) {
  if (singleChannelComposite) return readSingleChannelComposite(count, dst);
  if (count == 0) return true;
  // Through scratch: a failed read may have written part of the frames it
  // did not deliver, and those stay as they were.
  const uint32_t n = getNumChannels();
  // The cast comes first so that the product is formed in size_t. 1000 frames of 2 float channels
  // take 8000 bytes.
  scratch.resize(static_cast<size_t>(count) * n * sizeof(T));
  T* in = reinterpret_cast<T*>(scratch.data());
  uint32_t delivered = 0;
  const bool ok = readClip(count, in, delivered);
  std::copy_n(in, static_cast<size_t>(delivered) * n, dst);
  trace("ReadInterleaved", count, delivered, ok);
  return ok && delivered >= count;
}

template <typename T>
bool AudioDisplayEditListSource::deinterleaved(uint32_t count, T* const* dst) {
  // Tested first, so dst[0] is not read for an empty request.
  if (count == 0) return true;
  if (singleChannelComposite) return readSingleChannelComposite(count, dst[0]);
  const uint32_t n = getNumChannels();
  scratch.resize(static_cast<size_t>(count) * n * sizeof(T));
  T* in = reinterpret_cast<T*>(scratch.data());
  uint32_t delivered = 0;
  const bool ok = readClip(count, in, delivered);
  // With 2 channels, frame 3 of channel 1 comes from in[7]. Frames past delivered are not touched.
  for (uint32_t c = 0; c < n; ++c)
    for (uint32_t i = 0; i < delivered; ++i) dst[c][i] = in[static_cast<size_t>(i) * n + c];
  trace("ReadInterleaved", count, delivered, ok);
  return ok && delivered >= count;
}

template <typename T>
bool AudioDisplayEditListSource::readSingleChannelComposite(uint32_t count, T* dst) {
  const uint32_t n = clipChannels();
  scratch.resize(static_cast<size_t>(count) * n * sizeof(T));
  T* in = reinterpret_cast<T*>(scratch.data());
  uint32_t delivered = 0;
  // An empty request succeeds without asking the clip, even when there is none.
  const bool ok = count == 0 || readClip(count, in, delivered);
  // Frames that were not delivered are silence.
  std::vector<T> split(static_cast<size_t>(n) * count, T(0));
  // Regroups the frames by channel, count samples each. With 2 channels and count 4, frame 2 of
  // channel 1 moves from in[5] to split[6].
  for (uint32_t c = 0; c < n; ++c)
    for (uint32_t i = 0; i < delivered; ++i) split[static_cast<size_t>(c) * count + i] = in[static_cast<size_t>(i) * n + c];
  // Add accumulates into dst, so it must start at zero. This is also the result when there are no
  // channels.
  std::fill(dst, dst + count, T(0));
  if (channel.valid()) {
    std::copy_n(split.data() + static_cast<size_t>(*channel) * count, count, dst);
  } else if (n > 0) {
    // Sums the channels, then scales by 1/n: samples 0.5 and 0.25 give 0.75, then 0.375. The test
    // for n > 0 avoids a division by zero.
    for (uint32_t c = 0; c < n; ++c) IPP::Add(count, split.data() + static_cast<size_t>(c) * count, dst);
    IPP::MulC(count, dst, T(1) / T(n));
  }
  trace("readSingleChannelComposite", count, delivered, ok);
  return ok && delivered >= count;
}

bool AudioDisplayEditListSource::readInterleaved(uint32_t count, float* dst) { return interleaved(count, dst); }
bool AudioDisplayEditListSource::readInterleaved(uint32_t count, double* dst) { return interleaved(count, dst); }
bool AudioDisplayEditListSource::readDeinterleaved(uint32_t count, float* const* dst) {
  return deinterleaved(count, dst);
}
bool AudioDisplayEditListSource::readDeinterleaved(uint32_t count, double* const* dst) {
  return deinterleaved(count, dst);
}

std::shared_ptr<AudioDisplayEditListSource> AudioDisplayEditListSource::clone() const {
  ChannelMode mode;
  mode.singleChannelComposite = singleChannelComposite;
  mode.channel = channel;
  // The constructor takes ownership of the cloned reader. A source without a reader gives a clone
  // without one.
  return std::make_shared<AudioDisplayEditListSource>(name, clip, reader ? reader->clone() : nullptr, mode);
}

// Unset without a clip, so that no real id has to stand for "none".
checked_value<int32_t> AudioDisplayEditListSource::getClipID() const {
  return clip ? clip->getId() : checked_value<int32_t>();
}

uint32_t AudioDisplayEditListSource::getEditListVersion() const { return reader ? reader->getVersionIndex() : 0u; }

void AudioDisplayEditListSource::setEditListVersion(checked_value<unsigned int> version) {
  if (reader) reader->setVersion(version);
}

}  // namespace UI
