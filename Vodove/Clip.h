#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "TsAudio/Audio/Decode/Vodove/Decoders.h"
#include "TsAudio/Audio/Decode/Vodove/File.h"
#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/CriticalSection.h"
#include "TsBase/Util/ErrorTrail.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/TaskHost.h"
#include "Vodove/BufferRing.h"
#include "Vodove/EditList.h"

namespace Vodove {

// What a clip is built from; the caller fills it.
struct ClipOpenInfo {
  ClipOpenInfo() : truncated(&truncatedStore) {}
  ClipOpenInfo(const ClipOpenInfo&) = delete;
  ClipOpenInfo& operator=(const ClipOpenInfo&) = delete;

  ErrorTrail* errors = nullptr;  // receives the first failure; may be null
  int32_t clipId = 0;
  uint8_t hasClipId = 0;
  Util::FilePath sourcePath;  // empty: a clip without a source file
  Util::FilePath dataPath;    // raw float data file, optional
  Util::FolderPath tempFolder;
  int32_t fileKind = 0;  // 2 WAV, 3 AIFF
  uint8_t fileKindValid = 0;
  checked_value<uint64_t> position;  // start on the engine timeline
  int32_t* truncated;                // receives the decoder's truncation flag
  int32_t truncatedStore = 0;
  std::vector<uint32_t> decoderExtra;
  uint8_t useTempFile = 1;
  // Only for a clip without a source path.
  checked_value<uint32_t> channels;
  checked_value<float> sampleRate;
  checked_value<uint64_t> length;
};

// One block handed between the clip and the engine's real-time processing:
// deinterleaved, kFrames frames per channel.
struct ClipRealtimeBlock {
  static constexpr unsigned kFrames = 100000;
  uint64_t start = 1;
  uint64_t end = 0;
  SampleVector samples;
  std::vector<float*> channels;
  uint32_t value = 0;
  uint8_t reported = 0;
};

struct ClipRealtimeBuffers {
  static constexpr unsigned kEntries = 5;
  std::unique_ptr<BufferRing<ClipRealtimeBlock>> ring;
  std::atomic<uint8_t> flush{0};  // raised by the engine on a seek
};

// One piece of audio the engine plays, records into and renders: its source
// decoder, optional raw data file, temporary file and edit list.
class Clip : private noncopyable {
 public:
  explicit Clip(ClipOpenInfo& info);
  virtual ~Clip();

  virtual checked_value<int32_t> getId() const;
  virtual File* getFile() const;
  virtual bool replaceTempFile(const Util::FilePath& path);
  virtual File* getDataFile() const;
  virtual bool adoptTempFile(const Util::FilePath& path, const std::list<EditList::Version>& versions,
                             checked_value<unsigned> version);
  virtual void setKeepTempFile(int32_t keep);
  // 0 AIFF, 1 WAV, 2 no file; 3 without a source file but with a data file.
  virtual int32_t getSourceKind() const;
  virtual void getSampleFormat(int32_t& bits, bool& isFloat) const;
  virtual uint32_t getNumChannels() const;
  virtual uint64_t getNumSamples() const;
  virtual float getSampleRate() const;
  virtual uint64_t getSourceFileSize() const;
  virtual uint64_t getVersionLength(unsigned version) const;
  virtual float getVersionSampleRate(unsigned version) const;
  virtual void getVersionFormat(unsigned version, int32_t& bits, bool& isFloat) const;
  virtual uint64_t getPosition() const;
  virtual void setPosition(uint64_t position);
  virtual ClipRealtimeBuffers* getRealtimeBuffers();
  virtual bool ReadInterleaved(EditListReader* reader, uint64_t frames, float* out, uint64_t& got,
                               ErrorTrail* errors);
  virtual bool ReadInterleaved(EditListReader* reader, uint64_t frames, double* out, uint64_t& got,
                               ErrorTrail* errors);
  virtual unsigned getNumVersions() const;
  virtual EditList* getEditList() const;
  virtual EditListReader* createReader(unsigned version);
  virtual bool isConsolidated() const;
  // progress: fraction copied, and asked whether to stop (checkpoint); may be null.
  virtual bool consolidate(Util::TaskHost* progress, bool& cancelled, ErrorTrail* errors);
  virtual void closeSource();
  virtual bool isSourceOpen() const;
  virtual Decode::OpenResult replaceSource(const Util::FilePath& path, int32_t fileKind);
  virtual bool switchToDataFile(const Util::FilePath& path, int& error);

  Atomic::CriticalSection& getLock() const { return lock_; }
  // The temporary file's path (empty without one).
  String getTempFilePath() const;

 private:
  template <typename T>
  bool readInterleaved(EditListReader* reader, uint64_t frames, T* out, uint64_t& got, ErrorTrail* errors);

  mutable Atomic::CriticalSection lock_;
  int32_t id_ = 0;
  bool hasId_ = false;
  std::atomic<uint64_t> position_{0};
  std::unique_ptr<Decode::Decoder> decoder_;
  std::unique_ptr<EditList> editList_;
  std::unique_ptr<File> tempFile_;
  std::unique_ptr<File> dataFile_;
  bool consolidated_ = false;
  std::unique_ptr<ClipRealtimeBuffers> realtime_;
  int32_t keepTempFile_ = 0;
  std::vector<uint8_t> readScratch_;
};

}  // namespace Vodove
