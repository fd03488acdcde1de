#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <pthread.h>
#include <vector>

#include "TsAudio/Audio/Decode/Vodove/File.h"
#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/CriticalSection.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/TaskHost.h"
#include "dsp/element/ElementOffline.h"

namespace Vodove {

class Clip;
class EditList;
class EditListReader;

// An object an element hands to the host; the host tells it the source rate
// once and then only keeps it.
class OfflineAttachment {
 public:
  virtual ~OfflineAttachment() = default;
  virtual void setSourceSampleRate(float rate) = 0;
};

// Offline processing over one clip: reads a source edit version, writes an
// output edit version (a copy of the source made on the first write), appends
// written audio to the clip's temporary file, reports progress with a
// remaining-time estimate and answers cancellation.
class ElementOfflineHostImpl : public DSP::ElementOfflineHost {
 public:
  // region may be null; cancelFlag (caller-owned) and progress may be null.
  ElementOfflineHostImpl(const std::shared_ptr<Clip>& clip, unsigned sourceVersion, unsigned outputVersion,
                         File* file, const std::shared_ptr<DSP::Region>& region, const bool* cancelFlag,
                         Util::TaskHost* progress);
  ~ElementOfflineHostImpl() override;

  virtual uint64_t getSourceLength();
  virtual uint64_t getLength();
  virtual void getRegionSpan(uint64_t& start, uint64_t& count);
  virtual bool getFrequencyBand(float& low, float& high);
  virtual std::shared_ptr<DSP::Region> getRegion();
  virtual bool isChannelMasked(unsigned channel);
  virtual void setAttachment(const std::shared_ptr<OfflineAttachment>& attachment);
  virtual void setOutputSampleRate(float rate);
  virtual void setOutputFormat(unsigned bits, bool isFloat);
  virtual bool readSource(uint64_t start, uint64_t count, float** channels);
  virtual bool readOutput(uint64_t start, uint64_t count, float** channels);
  virtual bool overwrite(uint64_t start, uint64_t count, float** channels);
  virtual bool insert(uint64_t start, uint64_t count, float** channels);
  virtual bool remove(uint64_t start, uint64_t count);
  virtual bool isCancelled();
  virtual bool isExclusive();
  virtual void setExclusive(bool exclusive);
  virtual void setProgress(float fraction);
  virtual void setStatusText(const char* text);

  void setChannelMasked(unsigned channel, bool masked);
  String getStatusText();
  std::shared_ptr<OfflineAttachment> getAttachment() const { return attachment_; }
  // {first, last}; the whole current version once the length changed.
  std::pair<uint64_t, uint64_t> getChangedRange();
  // False for a clip without an edit list (one that did not open): every
  // read, write and removal then answers false and the lengths are 0.
  bool isUsable() const;
  // Only while isUsable().
  EditList& getEditList();
  unsigned getCurrentVersion() const { return currentVersion_; }
  unsigned getProgressCount() const { return progressCount_; }
  // Recorded from elements, not used by the host.
  checked_value<float> getOutputSampleRate() const { return outputRate_; }
  checked_value<unsigned> getOutputSampleBits() const { return outputBits_; }
  checked_value<bool> getOutputFloat() const { return outputFloat_; }
  void setRemainingTimeShown(bool shown) { remainingTime_ = shown; }
  // The time the progress estimate counts from (Util::GetTimeMs); a progress
  // of 0 resets it to now.
  void setStartTime(uint64_t ms) { startTime_ = ms; }

  Signal<> progressChanged;

  // DSP::ElementOfflineHost, in terms of the operations above.
  int64_t GetLength() override;
  void GetRenderRange(int64_t& start, int64_t& count) override;
  std::shared_ptr<DSP::Region> GetRegion() override { return getRegion(); }
  void SetRegionSettings(unsigned preRoll, bool flag) override;
  bool ReadSource(int64_t position, unsigned count, float** channels) override;
  bool WriteOutput(int64_t position, unsigned count, float** channels) override;
  bool ShouldStop() override { return isCancelled(); }
  void SetProgress(float fraction) override { setProgress(fraction); }
  void SetProgressText(const String& text) override;
  void SetSampleRate(float rate) override;
  bool PrepareRange(uint64_t start, uint64_t count) override;
  void SetRenderedRegion(const std::shared_ptr<DSP::Region>& region) override;

  // ":  ... remaining" for a number of seconds.
  static String RemainingTimeText(int64_t seconds);

 private:
  void ensureOutputVersion();
  bool write(uint64_t start, uint64_t count, float** channels, bool replace);
  bool readVersion(EditListReader* reader, uint64_t length, uint64_t start, uint64_t count, float** channels);
  uint64_t versionLength(unsigned version);
  float sourceSampleRate();

  Atomic::CriticalSection lock_;
  std::shared_ptr<Clip> clip_;
  std::unique_ptr<EditListReader> sourceReader_;
  std::unique_ptr<EditListReader> outputReader_;
  MemoryMappedFileCache fileCache_;
  std::shared_ptr<DSP::Region> region_;
  std::vector<bool> channelMask_;
  std::shared_ptr<OfflineAttachment> attachment_;
  checked_value<float> outputRate_;
  checked_value<unsigned> outputBits_;
  checked_value<bool> outputFloat_;
  uint64_t changedFirst_ = 1;
  uint64_t changedLast_ = 0;
  bool lengthChanged_ = false;
  const bool* cancelFlag_;
  Util::TaskHost* progress_;
  std::atomic<bool> exclusive_{false};
  std::atomic<pthread_t> exclusiveOwner_{};
  checked_value<float> lastProgress_;
  unsigned progressCount_ = 0;
  uint64_t startTime_ = 0;
  String statusText_;
  String remainingText_;
  unsigned sourceVersion_;
  unsigned outputVersion_;
  unsigned currentVersion_;
  bool remainingTime_ = true;
  std::vector<std::vector<float>> scratch_;
  std::vector<float> interleaved_;
};

}  // namespace Vodove
