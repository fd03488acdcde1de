#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/Trackable.h"

namespace Vodove {
class Engine;
}
namespace Model {
class SessionFolder;
}
namespace Tasks {
class Task;
class TaskMaster;
}  // namespace Tasks

namespace Controller {

class ClipController;
class ClipOpener;

// The application's open tracks and the protocols around them: opening a
// track from an open request, closing it and detaching its clip from the
// engine, naming new tracks and their session folders, and the split-stereo
// rule. Everything but findSplitStereoPair runs on the UI thread.
class ClipSet : public Trackable {
 public:
  using Track = std::shared_ptr<ClipController>;

  // Either may be null (no engine: no clips can be added or removed).
  ClipSet(Vodove::Engine* engine, Tasks::TaskMaster* taskMaster);
  // Cancels the open tasks still under way and waits until each has ended
  // (a worker must not go on with this set or its engine), fails the
  // openings whose end has not been delivered (their folders and clips go),
  // then finishes every pending removal at once.
  virtual ~ClipSet();
  ClipSet(const ClipSet&) = delete;
  ClipSet& operator=(const ClipSet&) = delete;

  virtual std::set<Track> getClipControllers() const;
  virtual Track openNewClip(int channels, float sampleRate);
  virtual Track open(const std::shared_ptr<ClipOpener>& opener);
  virtual Track openAudioFile(const Util::FilePath& path);
  virtual Vodove::Engine* getEngine() const;
  virtual void closeAll();
  virtual void closeAllExcept(const Track& kept);
  virtual void emitRequest();
  // True when path is one half of a mono pair of equal rate and length:
  // path becomes the left file and partner the right one. Otherwise neither
  // changes. Safe on any thread.
  virtual bool findSplitStereoPair(Util::FilePath& path, Util::FilePath& partner) const;
  virtual unsigned getPendingRemovalCount() const;
  virtual Track openClip(std::shared_ptr<ClipOpener> opener);
  // A new, uniquely named session folder in the temporary folder; empty
  // when none could be made.
  virtual Util::FolderPath createSessionFolder(const checked_value<String>& name);
  virtual String getUntitledName() const;
  virtual void addClipController(const Track& track);
  virtual void removeClipController(const Track& track);
  virtual bool finishOpen(const std::weak_ptr<ClipOpener>& opener, const std::weak_ptr<ClipController>& track,
                          Tasks::Task* task);
  virtual void openFailed(const std::shared_ptr<ClipOpener>& opener, const Track& track);
  virtual void startTask(const std::shared_ptr<Tasks::Task>& task, const std::shared_ptr<ClipOpener>& opener,
                         const Track& track);
  virtual void closeClipController(const std::weak_ptr<ClipController>& track);
  virtual void markRecoveryFailed(const std::shared_ptr<Model::SessionFolder>& folder);
  virtual void onClipRemoved(unsigned clipId);
  virtual void markClipReady(const Track& track, const std::shared_ptr<ClipOpener>& opener);
  virtual Track createClipController(const std::shared_ptr<Model::SessionFolder>& folder);
  // Process-wide: every clip set numbers its clips from one counter.
  virtual unsigned nextClipId();

  Signal<> allClosedSignal;
  Signal<> requestSignal;
  Signal<> changedSignal;
  Signal<Track> addedSignal;
  Signal<Track> removedSignal;
  // An audio file that did not open as a track, and why.
  Signal<Util::FilePath, String> openFailedSignal;
  // An audio file whose audio ended, while it was decoded, before the length
  // it declares: the file, the seconds it holds and those it declares.
  Signal<Util::FilePath, double, double> openedShortSignal;

 protected:
  // Why the last session folder could not be made.
  String sessionFolderFailure;
  struct PendingRemoval {
    Track track;
    bool removeSessionFolder = false;
  };

  Vodove::Engine* engine;
  Tasks::TaskMaster* taskMaster;
  std::set<Track> clipControllers;
  std::set<std::shared_ptr<ClipOpener>> pendingOpeners;
  std::map<unsigned, PendingRemoval> pendingRemovals;
  // The open tasks handed out by startTask, with their openers.
  struct StartedTask {
    std::weak_ptr<Tasks::Task> task;
    std::weak_ptr<ClipOpener> opener;
  };
  std::vector<StartedTask> startedTasks;
};

// The application's clip set: its tracks are TavroClipControllers.
class TavroClipSet : public ClipSet {
 public:
  TavroClipSet(Vodove::Engine* engine, Tasks::TaskMaster* taskMaster);
  ~TavroClipSet() override;

  Track createClipController(const std::shared_ptr<Model::SessionFolder>& folder) override;
};

}  // namespace Controller
