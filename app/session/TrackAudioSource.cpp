/*
 * Answers length, position and sample reads for one track from its clip and edit list reader. The
 * position lives in the reader, which setPosition moves and the interleaved reads pass to the
 * clip. Deinterleaved reads are built on the interleaved ones. Either pointer may be null: queries
 * then give 0 and reads of one or more frames fail.
 */
#include "app/session/TrackAudioSource.h"

#include "Vodove/Clip.h"
#include "Vodove/EditList.h"

namespace UI {

TrackAudioSource::TrackAudioSource(String name, std::shared_ptr<Vodove::Clip> c, Vodove::EditListReader* r)
    : AudioDisplaySource(std::move(name)), clip(std::move(c)), reader(r) {}

TrackAudioSource::~TrackAudioSource() = default;

float TrackAudioSource::getSampleRate() { return reader ? reader->getSampleRate() : 0.0f; }

uint32_t TrackAudioSource::getNumChannels() { return clip ? clip->getNumChannels() : 0; }

uint64_t TrackAudioSource::getLength() {
  return reader && reader->getList() ? reader->getList()->getLength(reader->getVersionIndex()) : 0;
}

uint64_t TrackAudioSource::getPosition() { return reader ? reader->getPosition() : 0; }

void TrackAudioSource::setPosition(uint64_t frame) {
  if (reader) reader->seek(frame);
}

bool TrackAudioSource::readInterleaved(uint32_t count, float* dst) {
  if (count == 0) return true;
  uint64_t got = 0;
  // A short read counts as a failure: 500 frames got for a count of 512 returns false.
  return clip && reader && clip->ReadInterleaved(reader.get(), count, dst, got, nullptr) && got >= count;
}

bool TrackAudioSource::readInterleaved(uint32_t count, double* dst) {
  if (count == 0) return true;
  uint64_t got = 0;
  return clip && reader && clip->ReadInterleaved(reader.get(), count, dst, got, nullptr) && got >= count;
}

template <typename T>
bool TrackAudioSource::deinterleaved(uint32_t count, T* const* dst) {
  if (count == 0) return true;
  const uint32_t n = getNumChannels();
  if (n == 0) return false;
  std::vector<T> in(static_cast<size_t>(count) * n);
  const bool ok = readInterleaved(count, in.data());
  // In stereo, frame 3 of channel 1 comes from in[3 * 2 + 1], that is in[7]. The copy runs even
  // after a failed read; in starts zeroed, so samples the read did not write come out as silence.
  for (uint32_t c = 0; c < n; ++c)
    for (uint32_t i = 0; i < count; ++i) dst[c][i] = in[static_cast<size_t>(i) * n + c];
  return ok;
}

bool TrackAudioSource::readDeinterleaved(uint32_t count, float* const* dst) { return deinterleaved(count, dst); }
bool TrackAudioSource::readDeinterleaved(uint32_t count, double* const* dst) { return deinterleaved(count, dst); }

}  // namespace UI
