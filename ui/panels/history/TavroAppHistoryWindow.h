#pragma once

// The application's history window: one undo history per track of the
// project; each step also keeps the module chain's order, the track's trim
// range and the render settings outside the saved state, all put back when
// the step is restored.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "PluginCore/UI/Model/HistoryDelegate.h"
#include "PluginCore/UI/Model/HistoryFile.h"
#include "PluginCore/UI/Model/HistoryTrim.h"
#include "ui/panels/history/TavroHistoryWindow.h"

namespace DSP {
class TavroElementChainManager;
}

namespace Util {
class AppHistoryDelegate;

// The history of one track.
struct AppHistoryState {
  std::shared_ptr<HistoryState> history;
  std::vector<std::vector<uint8_t>> chainSnapshots;
  std::vector<HistoryTrimRange> trimRanges;
  // Empty where nothing was read (a step from the state file).
  std::vector<std::any> renderSettings;
  unsigned int currentStep = 0;
  // The first step was taken while another track's state was in effect (a
  // track added beside others): it is taken again once this track's own
  // state is in place, unless a step came after it.
  bool startedElsewhere = false;
};

}  // namespace Util

namespace UI {

// Reads and puts back the settings outside the saved state that change the
// rendered audio; the window keeps them per step without reading them.
struct RenderSettingsHook {
  std::function<std::any()> capture;
  std::function<void(const std::any&)> restore;
};

namespace detail {
// Passes every call on to the application's delegate and tells the window
// when a restore is refused, so that the chain and the trim of the step in
// effect come back too.
class RestoreWatch : public Util::HistoryDelegate {
 public:
  explicit RestoreWatch(Util::AppHistoryDelegate* delegate);
  uint64_t GetStateSize() override;
  uint64_t GetDefaultStateSize() override;
  uint32_t GetStateVersion() override;
  bool WriteState(uint64_t size, void* data) override;
  bool RestoreState(uint64_t size, const void* data, uint32_t version) override;
  bool WriteDefaultState(uint64_t size, void* data) override;
  String GetHistoryFilePath() override;
  void RequestEditorRefresh() override;

  Util::AppHistoryDelegate* delegate;
  std::function<void()> refused;
};

struct RestoreWatchHolder {
  explicit RestoreWatchHolder(Util::AppHistoryDelegate* delegate) : watch(delegate) {}
  RestoreWatch watch;
};
}  // namespace detail

class TavroAppHistoryWindow : private detail::RestoreWatchHolder, public TavroHistoryWindow {
 public:
  TavroAppHistoryWindow(Frame* frame, Window* parent, Util::AppHistoryDelegate* delegate, HistoryAdaptor* adaptor,
                        RenderSettingsHook renderSettings = RenderSettingsHook());
  ~TavroAppHistoryWindow() override;

  void addState(const String& name) override;
  Util::HistoryState* getHistoryState() override;
  void resetHistory() override;

  // Shows the history of a track; restores nothing. Indices out of range
  // are ignored.
  void selectItem(unsigned int track);
  // At least one history; the shown track stays in range. A history added
  // beside others starts from another track's state: see
  // startEmptyHistoryFromPresentState.
  void setTrackCount(unsigned int count);
  // The history of a track removed from the project goes with it; the
  // others keep theirs and the shown one stays the current track's (the
  // next one when the current track went). One history stays at least.
  void removeTrack(unsigned int track);
  // The shown history stays the current track's, wherever it moves.
  void moveTrack(unsigned int from, unsigned int to);
  void refreshCurrentTrack();
  // The shown track's history, when it holds no step (a saved project's as
  // its state file gives it back), starts from the state in effect now, as a
  // new track's does; its letters are cleared. Call it once the track's
  // state is in place. A history with steps is left as it is, but for one
  // whose only step was taken while another track's state was in effect,
  // which starts again too.
  void startEmptyHistoryFromPresentState();
  void onStateRestoredAt(unsigned int step);

  unsigned int getCurrentTrack() const { return currentTrack_; }
  const std::vector<std::shared_ptr<Util::AppHistoryState>>& getTrackHistories() const { return tracks_; }
  // Chain records the chain manager refused (a damaged or conflicting order).
  unsigned int getRefusedChainRestores() const { return refusedChains_; }

 private:
  std::shared_ptr<Util::AppHistoryState> makeTrackHistory();
  // One step, "<Initial State>", of the present state, chain and trim.
  void startFromPresentState(Util::AppHistoryState& track);
  DSP::TavroElementChainManager* chainManager() const;
  Util::HistoryTrim* trim() const;
  std::vector<uint8_t> chainSnapshot() const;
  Util::HistoryTrimRange presentTrimRange() const;
  std::any presentRenderSettings() const;
  void fillUpRecords(Util::AppHistoryState& track, unsigned int rows);
  void applyRecords(unsigned int step);
  void selectCurrentStep();

  Util::AppHistoryDelegate* appDelegate_;
  RenderSettingsHook renderSettings_;
  unsigned int currentTrack_ = 0;
  std::vector<std::shared_ptr<Util::AppHistoryState>> tracks_;
  unsigned int stepBeforeRestore_ = 0;
  unsigned int refusedChains_ = 0;
};

}  // namespace UI
