#pragma once

// The application's history window: one undo history per track of the
// project; each step also keeps the module chain's order and the track's trim
// range, both put back when the step is restored.
#include <cstdint>
#include <memory>
#include <vector>

#include "PluginCore/UI/Model/HistoryFile.h"
#include "ui/panels/history/TavroHistoryWindow.h"

namespace Util {
class AppHistoryDelegate;

// A trim range in samples; the unset record is start 1, end 0.
struct TrimRange {
  int64_t start = 1;
  int64_t end = 0;
  bool valid = false;
};

// The history of one track.
struct AppHistoryState {
  std::shared_ptr<HistoryState> history;
  std::vector<std::vector<uint8_t>> chainSnapshots;
  std::vector<TrimRange> trimRanges;
  unsigned int currentStep = 0;
};

}  // namespace Util

namespace UI {

class TavroAppHistoryWindow : public TavroHistoryWindow {
 public:
  TavroAppHistoryWindow(Frame* frame, Window* parent, Util::AppHistoryDelegate* delegate, HistoryAdaptor* adaptor);
  ~TavroAppHistoryWindow() override;

  void addState(const String& name) override;
  Util::HistoryState* getHistoryState() override;
  void resetHistory() override;

  // Shows the history of a track; restores nothing. Out-of-range tracks are
  // ignored.
  void selectItem(unsigned int track);
  void setTrackCount(unsigned int count);
  void moveTrack(unsigned int from, unsigned int to);
  void refreshCurrentTrack();
  void onStateRestoredAt(unsigned int step);

  unsigned int getCurrentTrack() const { return currentTrack_; }
  const std::vector<std::shared_ptr<Util::AppHistoryState>>& getTrackHistories() const { return tracks_; }

 private:
  std::shared_ptr<Util::AppHistoryState> makeTrackHistory();
  void fillUpRecords();
  Util::TrimRange presentTrimRange() const;

  Util::AppHistoryDelegate* appDelegate_;
  unsigned int currentTrack_ = 0;
  std::vector<std::shared_ptr<Util::AppHistoryState>> tracks_;
};

}  // namespace UI
