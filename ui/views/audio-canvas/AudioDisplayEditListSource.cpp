#include "ui/views/audio-canvas/AudioDisplayEditListSource.h"

#include <algorithm>

#include "math/IPPVector.h"

namespace UI {

AudioDisplayEditListSource::AudioDisplayEditListSource(String name, Vodove::Clip* c, Vodove::EditListReader* r,
                                                       ChannelMode mode)
    : AudioDisplaySource(std::move(name)),
      clip(c),
      reader(r),
      singleChannelComposite(mode.singleChannelComposite),
      channel(mode.channel) {
  if (channel.valid() && *channel >= clip->getEditList().channelCount) channel.reset();
}

AudioDisplayEditListSource::~AudioDisplayEditListSource() = default;

float AudioDisplayEditListSource::getSampleRate() { return reader->getSampleRate(); }

uint32_t AudioDisplayEditListSource::getNumChannels() {
  return singleChannelComposite ? 1u : clip->getEditList().channelCount;
}

uint64_t AudioDisplayEditListSource::getLength() { return reader->length; }

uint64_t AudioDisplayEditListSource::getPosition() {
  Atomic::ScopedLock lock(&reader->list.getLock());
  return reader->position;
}

void AudioDisplayEditListSource::setPosition(uint64_t frame) { reader->setPosition(frame); }

void AudioDisplayEditListSource::trace(const char* what, uint32_t count, uint32_t delivered, bool ok) {
  if (!ok)
    lastTrace_ = String("%1 %2 samples failed").Arg(what).Arg(count);
  else if (delivered < count)
    lastTrace_ = String("%1 %2 samples returned only %3 samples").Arg(what).Arg(count).Arg(delivered);
}

template <typename T>
bool AudioDisplayEditListSource::interleaved(uint32_t count, T* dst) {
  if (singleChannelComposite) return readSingleChannelComposite(count, dst);
  if (count == 0) return true;
  uint32_t delivered = 0;
  const bool ok = clip->ReadInterleaved(reader.get(), count, dst, &delivered, nullptr);
  trace("ReadInterleaved", count, delivered, ok);
  return ok && delivered >= count;
}

template <typename T>
bool AudioDisplayEditListSource::deinterleaved(uint32_t count, T* const* dst) {
  if (count == 0) return true;
  if (singleChannelComposite) return readSingleChannelComposite(count, dst[0]);
  const uint32_t n = getNumChannels();
  scratch.resize(static_cast<size_t>(count) * n * sizeof(T));
  T* in = reinterpret_cast<T*>(scratch.data());
  uint32_t delivered = 0;
  const bool ok = clip->ReadInterleaved(reader.get(), count, in, &delivered, nullptr);
  for (uint32_t c = 0; c < n; ++c)
    for (uint32_t i = 0; i < delivered; ++i) dst[c][i] = in[static_cast<size_t>(i) * n + c];
  trace("ReadInterleaved", count, delivered, ok);
  return ok && delivered >= count;
}

template <typename T>
bool AudioDisplayEditListSource::readSingleChannelComposite(uint32_t count, T* dst) {
  const uint32_t n = clip->getEditList().channelCount;
  scratch.resize(static_cast<size_t>(count) * n * sizeof(T));
  T* in = reinterpret_cast<T*>(scratch.data());
  uint32_t delivered = 0;
  const bool ok = count == 0 || clip->ReadInterleaved(reader.get(), count, in, &delivered, nullptr);
  // Frames that were not delivered are silence.
  std::vector<T> split(static_cast<size_t>(n) * count, T(0));
  for (uint32_t c = 0; c < n; ++c)
    for (uint32_t i = 0; i < delivered; ++i) split[static_cast<size_t>(c) * count + i] = in[static_cast<size_t>(i) * n + c];
  std::fill(dst, dst + count, T(0));
  if (channel.valid()) {
    std::copy_n(split.data() + static_cast<size_t>(*channel) * count, count, dst);
  } else if (n > 0) {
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
  return std::make_shared<AudioDisplayEditListSource>(name, clip, reader->duplicate(), mode);
}

void AudioDisplayEditListSource::setEditListVersion(checked_value<unsigned int> version) {
  reader->setVersion(version);
}

}  // namespace UI
