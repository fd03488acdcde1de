#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "TsAudio/Audio/Decode/Stream.h"
#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/Trackable.h"
#include "app-frame/Task.h"
#include "app/clips/SourceFiles.h"
#include "app/tasks/TavroTask.h"

namespace Vodove {
class Clip;
class Engine;
}  // namespace Vodove
namespace Model {
class SessionFolder;
}

namespace Controller {
class ClipController;
class ClipSet;

// Asks the engine to remove the clip of that identifier (on its disk-reader
// pipe); nothing without an engine, a pipe or a valid identifier.
void PostClipRemoval(Vodove::Engine* engine, const checked_value<int32_t>& clipId);
}  // namespace Controller

namespace Tasks {

class ClipOpenerTask;

namespace ClipOpener {

// How an open task ended; code 0 is success, 1 also the value before it runs.
struct OpenResult {
  enum Code : int {
    Opened = 0,
    NothingToDo = 1,
    CancelledWhileDecoding = 2,
    CancelledAfterAdding = 3,
    BadChannelCount = 4,
    ReadFailed = 5,
    NotRecognised = 7,
    FileMissing = 8,
    DecodeTooLarge = 9,
  };
  int code = NothingToDo;
  String message;
  // A file whose audio ended before the length it declares while it was
  // decoded: the frames it declares (those it holds are the clip's).
  checked_value<uint64_t> declaredFrames;
};

// Opens one audio file, or a split-stereo pair, as an engine clip: decodes
// it into a temporary WAV file when the engine cannot stream it directly,
// adds the clip and reads the file's markers. Constructed on the UI thread;
// a file it refuses cancels the task there, so it never runs.
class AudioFileOpenerTask : public TaskImpl {
 public:
  AudioFileOpenerTask(Controller::ClipSet* owner, const std::shared_ptr<Controller::ClipController>& controller,
                      const Util::FilePath& path, int clipNumber, int clipGroup, float weight);
  ~AudioFileOpenerTask() override;

  // Read after the task has finished.
  OpenResult result;
  Controller::SourceFiles sourceFiles;
  Util::FilePath filePath;
  checked_value<uint64_t> writeEstimate{uint64_t(0)};
  int readerValue = 0;
  bool needsDecoding = false;
  Util::FilePath tempFile;
  std::shared_ptr<Vodove::Clip> clip;
  std::vector<Audio::Decode::Marker> markers;

 protected:
  void execute() override;

 private:
  OpenResult openAndRead();

  Controller::ClipSet* owner;
  Vodove::Engine* engine;
  std::weak_ptr<Controller::ClipController> controller;
  int clipNumber;
  int clipGroup;
  Util::FolderPath dataFolder;
};

}  // namespace ClipOpener

// The results an open task leaves behind, read on the UI thread once it has
// finished.
class ClipOpenerTaskConcept {
 public:
  virtual ~ClipOpenerTaskConcept() = default;
  virtual ClipOpener::OpenResult getResult() const = 0;
  virtual Controller::SourceFiles getSourceFiles() const = 0;
  virtual Util::FilePath getTempFile() const = 0;
  virtual std::shared_ptr<Vodove::Clip> getClip() const = 0;
  virtual std::vector<Audio::Decode::Marker> getMarkers() const = 0;
  virtual int getReaderValue() const = 0;
  virtual Util::FilePath getFilePath() const = 0;
  virtual checked_value<uint64_t> getWriteEstimate() const = 0;
};

// An open task seen through the task interface and its result accessors.
class ClipOpenerTask : public TaskDecorator, public ClipOpenerTaskConcept {
 public:
  template <typename T>
  class Impl : public ClipOpenerTaskConcept {
   public:
    explicit Impl(std::shared_ptr<T> task) : task(std::move(task)) {}
    ClipOpener::OpenResult getResult() const override { return task->result; }
    Controller::SourceFiles getSourceFiles() const override { return task->sourceFiles; }
    Util::FilePath getTempFile() const override { return task->tempFile; }
    std::shared_ptr<Vodove::Clip> getClip() const override { return task->clip; }
    std::vector<Audio::Decode::Marker> getMarkers() const override { return task->markers; }
    int getReaderValue() const override { return task->readerValue; }
    Util::FilePath getFilePath() const override { return task->filePath; }
    checked_value<uint64_t> getWriteEstimate() const override { return task->writeEstimate; }

   private:
    std::shared_ptr<T> task;
  };

  explicit ClipOpenerTask(const std::shared_ptr<ClipOpener::AudioFileOpenerTask>& task);
  ~ClipOpenerTask() override;

  ClipOpener::OpenResult getResult() const override { return impl->getResult(); }
  Controller::SourceFiles getSourceFiles() const override { return impl->getSourceFiles(); }
  Util::FilePath getTempFile() const override { return impl->getTempFile(); }
  std::shared_ptr<Vodove::Clip> getClip() const override { return impl->getClip(); }
  std::vector<Audio::Decode::Marker> getMarkers() const override { return impl->getMarkers(); }
  int getReaderValue() const override { return impl->getReaderValue(); }
  Util::FilePath getFilePath() const override { return impl->getFilePath(); }
  checked_value<uint64_t> getWriteEstimate() const override { return impl->getWriteEstimate(); }

 private:
  std::unique_ptr<ClipOpenerTaskConcept> impl;
};

}  // namespace Tasks

namespace Controller {

// An open request handed to the clip set: it names and creates the track's
// session folder, produces the engine clip and hands it to the track.
class ClipOpener : public Trackable {
 public:
  virtual ~ClipOpener() = default;
  virtual double getCreationTime() const = 0;
  virtual bool wasCancelled() const = 0;
  virtual Util::FilePath getFilePath() const = 0;
  virtual bool prepare() = 0;
  virtual std::shared_ptr<Model::SessionFolder> getSessionFolder() const = 0;
  // Null when there is nothing to wait for.
  virtual std::shared_ptr<Tasks::Task> createTask(const std::shared_ptr<ClipController>& controller,
                                                  unsigned clipNumber, unsigned clipGroup) = 0;
  virtual std::shared_ptr<Vodove::Clip> getClip() const = 0;
  virtual bool providesClip() const = 0;
  virtual bool handOverClip(const std::shared_ptr<ClipController>& controller) = 0;
  virtual Util::FolderPath getSessionFolderPath(const checked_value<String>& name) = 0;
  virtual void onTaskFinished(Tasks::ClipOpenerTask*) {}
};

class ClipOpenerImpl : public ClipOpener {
 public:
  explicit ClipOpenerImpl(ClipSet* owner);
  ~ClipOpenerImpl() override;

  double getCreationTime() const override { return creationTime; }
  bool wasCancelled() const override { return cancelled; }
  Util::FilePath getFilePath() const override { return Util::FilePath(); }
  std::shared_ptr<Model::SessionFolder> getSessionFolder() const override { return sessionFolder; }
  std::shared_ptr<Vodove::Clip> getClip() const override { return clip; }
  Util::FolderPath getSessionFolderPath(const checked_value<String>& name) override;
  Vodove::Engine* getEngine() const;

 protected:
  // Makes and keeps the session folder for that name.
  bool prepareFolder(const checked_value<String>& name);

  ClipSet* owner;
  std::shared_ptr<Model::SessionFolder> sessionFolder;
  std::shared_ptr<Vodove::Clip> clip;
  bool cancelled = false;
  double creationTime;
};

// A new, empty clip, made at once without a task.
class NewClipOpener : public ClipOpenerImpl {
 public:
  NewClipOpener(ClipSet* owner, int channels, const checked_value<String>& name, float sampleRate);
  ~NewClipOpener() override;

  bool prepare() override;
  std::shared_ptr<Tasks::Task> createTask(const std::shared_ptr<ClipController>& controller, unsigned clipNumber,
                                          unsigned clipGroup) override;
  bool providesClip() const override { return true; }
  bool handOverClip(const std::shared_ptr<ClipController>& controller) override;

 private:
  float sampleRate;
  int channels;
  checked_value<String> name;
};

// An audio file opened through an AudioFileOpenerTask.
class AudioFileClipOpener : public ClipOpenerImpl {
 public:
  AudioFileClipOpener(ClipSet* owner, const Util::FilePath& path);
  ~AudioFileClipOpener() override;

  Util::FilePath getFilePath() const override;
  bool prepare() override;
  std::shared_ptr<Tasks::Task> createTask(const std::shared_ptr<ClipController>& controller, unsigned clipNumber,
                                          unsigned clipGroup) override;
  bool providesClip() const override { return true; }
  bool handOverClip(const std::shared_ptr<ClipController>& controller) override;
  void onTaskFinished(Tasks::ClipOpenerTask* task) override;

  const std::vector<Audio::Decode::Marker>& getMarkers() const { return markers; }
  Util::FilePath getTempFile() const { return tempFile; }

 private:
  checked_value<float> weight;
  Util::FilePath filePath;
  std::vector<Audio::Decode::Marker> markers;
  Util::FilePath tempFile;
  SourceFiles sourceFiles;
};

}  // namespace Controller
