#pragma once

#include <atomic>
#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/CommandPipe.h"
#include "TsBase/Util/CriticalSection.h"
#include "TsBase/Util/ErrorTrail.h"
#include "TsBase/Util/Object.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/Signal.h"
#include "Vodove/Clip.h"
#include "Vodove/DiskClipReader.h"
#include "Vodove/DiskWriter.h"
#include "Vodove/EngineClipCommands.h"

namespace Vodove {

class DiskThread;

// Commands of the disk reader's UI pipe "Vodove::DiskReader-UI"; the pipe
// stamps the disk reader as their context.
class DiskReaderCommand : public Atomic::Command {
 protected:
  DiskReader* getReader() const { return static_cast<DiskReader*>(GetContext()); }
};

// The answer the UI sends with an add request: it comes back on the UI pipe
// (its Complete runs on the UI thread) with the error code on failure or the
// clip on success.
class AddClipAnswerCommand : public DiskReaderCommand {
 public:
  int32_t clipId = 0;
  checked_value<int32_t> errorCode;
  String errorText;
  std::shared_ptr<Clip> clip;
};

class AddClipCommand : public DiskReaderCommand {
 public:
  // Takes ownership of answer (may be null).
  AddClipCommand(int32_t clipId, unsigned track, const Util::FilePath& source, const Util::FilePath& data,
                 AddClipAnswerCommand* answer)
      : clipId(clipId), track(track), source(source), data(data), answer(answer) {}
  ~AddClipCommand() override { delete answer; }
  bool Execute() override;

  int32_t clipId;
  unsigned track;
  Util::FilePath source;
  Util::FilePath data;
  AddClipAnswerCommand* answer;
};

class MoveClipCommand : public DiskReaderCommand {
 public:
  MoveClipCommand(int32_t clipId, unsigned track, uint64_t position)
      : clipId(clipId), track(track), position(position) {}
  bool Execute() override;
  int32_t clipId;
  unsigned track;
  uint64_t position;
};

class RemoveClipCommand : public DiskReaderCommand {
 public:
  explicit RemoveClipCommand(int32_t clipId) : clipId(clipId) {}
  bool Execute() override;
  int32_t clipId;
};

class UpdateClipCommand : public DiskReaderCommand {
 public:
  UpdateClipCommand(int32_t clipId, unsigned version, uint8_t notify)
      : clipId(clipId), version(version), notify(notify) {}
  bool Execute() override;
  int32_t clipId;
  unsigned version;
  uint8_t notify;
};

// Notifications the disk thread hands back to the UI; they complete there.
class ClipDataRecordedCommand : public DiskReaderCommand {
 public:
  ClipDataRecordedCommand(DiskReader* reader, uint32_t clipId, uint64_t first, uint64_t last)
      : reader(reader), clipId(clipId), first(first), last(last) {}
  bool Complete() override;
  DiskReader* reader;
  uint32_t clipId;
  uint64_t first, last;
};

class ClipRecordFailedCommand : public DiskReaderCommand {
 public:
  ClipRecordFailedCommand(DiskReader* reader, uint32_t clipId, DiskWriterError error)
      : reader(reader), clipId(clipId), error(error) {}
  bool Complete() override;
  DiskReader* reader;
  uint32_t clipId;
  DiskWriterError error;
};

class EngineRemoveClipCompletedCommand : public EngineCommand {
 public:
  EngineRemoveClipCompletedCommand(DiskReader* reader, uint32_t clipId) : reader(reader), clipId(clipId) {}
  bool Complete() override;
  DiskReader* reader;
  uint32_t clipId;
};

// Owns the engine's clips: the clip table, the 128 engine clip slots and a
// read-ahead stream per clip. Adding, moving and removing take two steps:
// the table changes and a command goes to the engine; when the engine returns
// it, the disk reader finishes (answers the UI, frees a removed clip).
class DiskReader : public Object {
 public:
  static constexpr unsigned kMaxClips = 128;

  enum AddError : int32_t {
    ClipAlloc = 1,
    InvalidChannelCount = 2,
    InvalidFile = 3,
    MaxClip = 4,
    InvalidTempFile = 5,
  };

  // engineState: the engine's play position, loop range {start, end} and
  // both-directions flag. ok is set at the very end of construction.
  DiskReader(uint32_t maxChannels, Atomic::CommandPipeLow* enginePipe, const std::atomic<unsigned long long>* playPosition,
             const std::atomic<unsigned long long>* loopRange, const std::atomic<uint8_t>* bothDirections, bool& ok,
             Atomic::CommandPipeLow*& uiPipe);
  ~DiskReader() override;

  // engine null: the engine learns of the clip by a command. channels and
  // length are in/out; without a source path channels, rate and length must
  // be given. True when the clip was added.
  bool addClip(ErrorTrail& errors, int32_t clipId, unsigned track, const Util::FilePath& source,
               const Util::FilePath& data, EngineClipSlots* engine, const checked_value<Util::FolderPath>& tempFolder,
               checked_value<unsigned>& channels, checked_value<float> sampleRate,
               checked_value<unsigned long long>& length);
  std::shared_ptr<Clip> findClip(int32_t clipId) const;
  checked_value<unsigned> getClipVersion(int32_t clipId) const;
  checked_value<unsigned> getClipSlot(int32_t clipId) const;
  std::shared_ptr<DiskClipReader> findStream(int32_t clipId) const;
  void moveClip(int32_t clipId, unsigned track, uint64_t position);
  void removeClip(int32_t clipId);
  void updateClip(int32_t clipId, unsigned version, bool notify);
  void recordedData(int32_t clipId, unsigned version, bool lengthChanged, uint64_t first, uint64_t last);
  void recordFailed(int32_t clipId, DiskWriterError error);

  void start(DiskThread* thread);
  void service();
  void stop(DiskThread*) {}
  void pumpEnginePipe();
  // While no disk thread runs: the commands the UI queued run now, on the
  // calling thread, and the UI's polls run later ones at once instead of
  // after the pipe's watchdog time.
  void drainWithoutThread();

  // The engine's returns of its clip commands (disk thread).
  void engineAddClipCompleted(unsigned clipId);
  void engineRemoveClipCompleted(unsigned clipId);
  // Called when the add command finished on the disk thread.
  void answerAdd(AddClipAnswerCommand* answer, int32_t clipId, bool added, const ErrorTrail& errors);

  bool hasPendingRemovals() const;
  size_t getClipCount() const;
  const Util::FolderPath& getTempFolder() const { return tempFolder_; }
  void setTempFolder(const Util::FolderPath& folder) { tempFolder_ = folder; }
  void setDiskThread(DiskThread* thread) { thread_ = thread; }
  DiskThread* getDiskThread() const { return thread_; }
  Atomic::CommandPipe& getUIPipe() { return *uiPipe_; }

  Signal<uint32_t, uint64_t, uint64_t> clipDataRecorded;
  Signal<uint32_t, DiskWriterError> clipRecordFailed;
  Signal<uint32_t> clipRemoved;

 private:
  struct Entry {
    std::shared_ptr<Clip> clip;
    std::shared_ptr<DiskClipReader> stream;
    unsigned slot = 0;
  };

  void refillAll();

  uint32_t maxChannels_;
  mutable Atomic::CriticalSection lock_;
  std::unique_ptr<Atomic::CommandPipe> uiPipe_;
  Atomic::CommandPipeLow* enginePipe_;
  Util::FolderPath tempFolder_;
  const std::atomic<unsigned long long>* playPosition_;
  const std::atomic<unsigned long long>* loopRange_;
  const std::atomic<uint8_t>* bothDirections_;
  DiskThread* thread_ = nullptr;
  std::bitset<kMaxClips> slots_;
  std::map<int32_t, Entry> clips_;
  std::set<int32_t> pendingRemovals_;
  std::map<int32_t, AddClipAnswerCommand*> pendingAnswers_;
};

}  // namespace Vodove
