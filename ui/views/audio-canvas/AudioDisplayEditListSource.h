#pragma once

#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "ui/views/audio-canvas/AudioDisplaySource.h"

namespace Vodove {
class Clip;
class EditListReader;
}  // namespace Vodove

namespace UI {

// Reads an engine clip as edited, through a reader on one version of its
// edit list: all channels, or one composite channel (a chosen channel, or the
// mean of all). Frames a read does not deliver are left as they were by an
// all-channel read and are silence in a composite. The source keeps the clip
// alive: the preview worker may still read it after the track that held the
// clip has gone.
class AudioDisplayEditListSource : public AudioDisplaySource {
 public:
  struct ChannelMode {
    bool singleChannelComposite = false;
    // A channel at or beyond the edit list's channel count counts as unset.
    checked_value<unsigned int> channel;
  };

  // Takes ownership of the reader, made on the clip's edit list (null for a
  // clip without one: the source is empty and its reads fail).
  AudioDisplayEditListSource(String name, std::shared_ptr<Vodove::Clip> clip, Vodove::EditListReader* reader,
                             ChannelMode mode);
  ~AudioDisplayEditListSource() override;

  float getSampleRate() override;
  uint32_t getNumChannels() override;
  uint64_t getLength() override;
  uint64_t getPosition() override;
  void setPosition(uint64_t frame) override;
  bool readInterleaved(uint32_t count, float* dst) override;
  bool readInterleaved(uint32_t count, double* dst) override;
  bool readDeinterleaved(uint32_t count, float* const* dst) override;
  bool readDeinterleaved(uint32_t count, double* const* dst) override;

  // Same name, clip and mode; a new reader on the same version at frame 0.
  std::shared_ptr<AudioDisplayEditListSource> clone() const;
  checked_value<int32_t> getClipID() const;
  uint32_t getEditListVersion() const;
  // Unset: the newest version; at or beyond the count: version 0. The
  // position returns to frame 0.
  void setEditListVersion(checked_value<unsigned int> version);

  // The text of the last failed or short read, for a debug trace.
  const String& getLastTrace() const { return lastTrace_; }

 private:
  // The edit list's channel count; 0 without a reader.
  uint32_t clipChannels() const;
  template <typename T>
  bool interleaved(uint32_t count, T* dst);
  template <typename T>
  bool deinterleaved(uint32_t count, T* const* dst);
  template <typename T>
  bool readSingleChannelComposite(uint32_t count, T* dst);
  // The clip's read of count frames into dst; delivered: the frames it gave.
  template <typename T>
  bool readClip(uint32_t count, T* dst, uint32_t& delivered);
  void trace(const char* what, uint32_t count, uint32_t delivered, bool ok);

  // Declared first: the reader goes before the clip it is registered with.
  std::shared_ptr<Vodove::Clip> clip;
  std::unique_ptr<Vodove::EditListReader> reader;
  std::vector<unsigned char> scratch;
  bool singleChannelComposite;
  checked_value<unsigned int> channel;
  String lastTrace_;
};

}  // namespace UI
