/*
 * Keeps one undo history per track and shows the current one through the base window, which takes
 * its entries from getHistoryState. Chain bytes, trim range and render settings lie in three lists
 * at the same index as the entry they belong to, so a change to the entries has to be mirrored
 * there. New steps come through addState and restores through onStateRestoredAt, while
 * RestoreWatch reports a refusal so that applyRecords can return to the former step. currentTrack_
 * has to stay a valid index into tracks_.
 */
#include "ui/panels/history/TavroAppHistoryWindow.h"

#include <algorithm>

#include "PluginCore/UI/Model/AppHistoryDelegate.h"
#include "dsp/chain/DSPSet.h"
#include "dsp/chain/ElementChainManager.h"
#include "dsp/chain/TavroElementChainManager.h"
#include "ui/widgets/controls/ListBox.h"

namespace UI {

namespace detail {

RestoreWatch::RestoreWatch(Util::AppHistoryDelegate* d) : delegate(d) {}
uint64_t RestoreWatch::GetStateSize() { return delegate ? delegate->GetStateSize() : 0; }
uint64_t RestoreWatch::GetDefaultStateSize() { return delegate ? delegate->GetDefaultStateSize() : 0; }
uint32_t RestoreWatch::GetStateVersion() { return delegate ? delegate->GetStateVersion() : 0; }
bool RestoreWatch::WriteState(uint64_t size, void* data) { return delegate && delegate->WriteState(size, data); }
bool RestoreWatch::RestoreState(uint64_t size, const void* data, uint32_t version) {
  const bool ok = delegate && delegate->RestoreState(size, data, version);
  // Runs before the failure is returned, so the old records are back when the base window deals
  // with the refusal. The hook is empty while the window's bases are built and destroyed.
  if (!ok && refused) refused();
  return ok;
}
bool RestoreWatch::WriteDefaultState(uint64_t size, void* data) {
  return delegate && delegate->WriteDefaultState(size, data);
}
String RestoreWatch::GetHistoryFilePath() { return delegate ? delegate->GetHistoryFilePath() : String(); }
void RestoreWatch::RequestEditorRefresh() {
  if (delegate) delegate->RequestEditorRefresh();
}

}  // namespace detail

// The holder is the first base, so watch is built before TavroHistoryWindow receives its address
// and outlives that base, whose destructors still use the delegate. Without a delegate the base
// gets null, not a watch around nothing.
TavroAppHistoryWindow::TavroAppHistoryWindow(Frame* frame, Window* parent, Util::AppHistoryDelegate* delegate,
                                             HistoryAdaptor* adaptor, RenderSettingsHook renderSettings)
    : detail::RestoreWatchHolder(delegate),
      TavroHistoryWindow(frame, parent, delegate ? &watch : nullptr, adaptor, false, nullptr),
      appDelegate_(delegate),
      renderSettings_(std::move(renderSettings)) {
  currentTrack_ = 0;
  // The base constructor has filled the list from its product state; from here on getHistoryState
  // answers with this track's history.
  tracks_.push_back(makeTrackHistory());
  stateRestoredAt.connect(this, [this](unsigned int step) { onStateRestoredAt(step); });
  // A refused restore leaves the step before in effect: its records too.
  watch.refused = [this]() { applyRecords(stepBeforeRestore_); };
  refreshCurrentTrack();
}

TavroAppHistoryWindow::~TavroAppHistoryWindow() {
  // The base destructors run after this class's members are gone, and a refusal reported then
  // would reach dead track data.
  watch.refused = nullptr;
  if (Util::HistoryState* own = ownState()) {
    // The base destructor writes ownState() to the history file and can't reach the tracks, so the
    // shown history is handed over here and then reset to the state in effect.
    if (!tracks_.empty() && tracks_[currentTrack_]->history) *own = *tracks_[currentTrack_]->history;
    if (getDelegate()) HistoryFile::ResetToCurrentState(*getDelegate(), *own);
  }
  tracks_.clear();
}

DSP::TavroElementChainManager* TavroAppHistoryWindow::chainManager() const {
  DSP::DSPSetImpl* set = appDelegate_ ? appDelegate_->GetDSPSet() : nullptr;
  if (!set) return nullptr;
  return dynamic_cast<DSP::TavroElementChainManager*>(set->GetElement(String("ElementChain")).get());
}

Util::HistoryTrim* TavroAppHistoryWindow::trim() const { return appDelegate_ ? appDelegate_->GetTrim() : nullptr; }

// An empty result means no chain was recorded, and applyRecords then leaves the present chain as
// it is.
std::vector<uint8_t> TavroAppHistoryWindow::chainSnapshot() const {
  DSP::TavroElementChainManager* chain = chainManager();
  if (!chain) return {};
  std::vector<uint8_t> bytes(chain->GetExtraBytesSize(), 0);
  if (!bytes.empty()) chain->GetExtraBytes(bytes.data());
  return bytes;
}

Util::HistoryTrimRange TavroAppHistoryWindow::presentTrimRange() const {
  Util::HistoryTrim* t = trim();
  if (!t || !t->hasTrack()) return Util::HistoryTrimRange();
  return t->present();
}

std::any TavroAppHistoryWindow::presentRenderSettings() const {
  return renderSettings_.capture ? renderSettings_.capture() : std::any();
}

std::shared_ptr<Util::AppHistoryState> TavroAppHistoryWindow::makeTrackHistory() {
  auto track = std::make_shared<Util::AppHistoryState>();
  startFromPresentState(*track);
  return track;
}

// Brings the entries and the three record lists to one step together. Assigning through the
// pointer clears the letters too, while other holders of the history still see the same object.
void TavroAppHistoryWindow::startFromPresentState(Util::AppHistoryState& track) {
  // The state file fills the same history object: it is kept, emptied.
  if (!track.history) track.history = std::make_shared<Util::HistoryState>();
  *track.history = Util::HistoryState();
  if (Util::HistoryDelegate* d = getDelegate()) {
    HistoryFile::ResetToCurrentState(*d, *track.history);
  } else {
    Util::HistoryEntry initial;
    initial.name = String("<Initial State>");
    track.history->entries.push_back(std::move(initial));
  }
  track.chainSnapshots.assign(1, chainSnapshot());
  track.trimRanges.assign(1, presentTrimRange());
  track.renderSettings.assign(1, presentRenderSettings());
  track.currentStep = 0;
}

void TavroAppHistoryWindow::startEmptyHistoryFromPresentState() {
  if (tracks_.empty()) return;
  Util::AppHistoryState& track = *tracks_[currentTrack_];
  const size_t steps = track.history ? track.history->entries.size() : 0;
  if (steps > 1 || (steps == 1 && !track.startedElsewhere)) return;
  track.startedElsewhere = false;
  startFromPresentState(track);
  refreshCurrentTrack();
}

Util::HistoryState* TavroAppHistoryWindow::getHistoryState() {
  if (tracks_.empty()) return TavroHistoryWindow::getHistoryState();
  return tracks_[currentTrack_]->history.get();
}

void TavroAppHistoryWindow::fillUpRecords(Util::AppHistoryState& track, unsigned int rows) {
  while (track.chainSnapshots.size() < rows) track.chainSnapshots.emplace_back();
  while (track.trimRanges.size() < rows) track.trimRanges.emplace_back();
  while (track.renderSettings.size() < rows) track.renderSettings.emplace_back();
}

// Goes past TavroHistoryWindow's override, which would add to the entry sizes of the product
// state, not of a track. Row count, selection and present records are read first, because the base
// call changes the entries.
void TavroAppHistoryWindow::addState(const String& name) {
  Util::HistoryState* state = getHistoryState();
  if (tracks_.empty() || !state) return;
  Util::AppHistoryState& track = *tracks_[currentTrack_];
  const size_t rowsBefore = state->entries.size();
  ListBox* list = getListBox();
  const checked_value<unsigned int> selected = list ? list->getCurrentItem() : checked_value<unsigned int>();
  std::vector<uint8_t> chain = chainSnapshot();
  const Util::HistoryTrimRange trimRange = presentTrimRange();
  std::any settings = presentRenderSettings();

  const unsigned int unrecorded = getUnrecordedSteps();
  unsigned int dropped = 0;
  {
    ScopedConnection counting(stateDropped.connect([&dropped](unsigned int, const unsigned char*) { ++dropped; }));
    HistoryWindow::addState(name);
  }
  // The records change only with the entries.
  if (getUnrecordedSteps() != unrecorded) return;

  fillUpRecords(track, static_cast<unsigned int>(rowsBefore));
  // Follows the base, which discards the rows after the selected one: of 5 rows with row 2
  // selected, 3 records stay and the new one gets index 3.
  if (selected.valid() && selected.get() + 1 < rowsBefore) {
    track.chainSnapshots.resize(selected.get() + 1);
    track.trimRanges.resize(selected.get() + 1);
    track.renderSettings.resize(selected.get() + 1);
  }
  // Entries dropped by the depth leave at the front: 10 records less 1 dropped are 9, and the new
  // one makes 10 again.
  const size_t drop = std::min<size_t>(dropped, track.chainSnapshots.size());
  track.chainSnapshots.erase(track.chainSnapshots.begin(), track.chainSnapshots.begin() + drop);
  track.trimRanges.erase(track.trimRanges.begin(), track.trimRanges.begin() + std::min(drop, track.trimRanges.size()));
  track.renderSettings.erase(track.renderSettings.begin(),
                             track.renderSettings.begin() + std::min(drop, track.renderSettings.size()));
  track.chainSnapshots.push_back(std::move(chain));
  track.trimRanges.push_back(trimRange);
  track.renderSettings.push_back(std::move(settings));
  track.currentStep = static_cast<unsigned int>(state->entries.size() - 1);
}

void TavroAppHistoryWindow::applyRecords(unsigned int step) {
  if (tracks_.empty()) return;
  Util::AppHistoryState& track = *tracks_[currentTrack_];
  if (step >= track.chainSnapshots.size() || step >= track.trimRanges.size()) return;
  const std::vector<uint8_t>& chain = track.chainSnapshots[step];
  if (DSP::TavroElementChainManager* manager = chainManager()) {
    if (!chain.empty()) {
      try {
        manager->SetExtraBytes(chain.data(), static_cast<unsigned>(chain.size()));
      } catch (const DSP::ChainOrderError&) {
        ++refusedChains_;
      }
    }
  }
  Util::HistoryTrim* t = trim();
  if (t && t->hasTrack()) t->restore(track.trimRanges[step]);
  // After the chain, which may bring the modules they belong to.
  if (step < track.renderSettings.size() && track.renderSettings[step].has_value() && renderSettings_.restore)
    renderSettings_.restore(track.renderSettings[step]);
  track.currentStep = step;
}

// The refused hook returns to the step noted here, so this has to run before the delegate can
// refuse the restore.
void TavroAppHistoryWindow::onStateRestoredAt(unsigned int step) {
  if (tracks_.empty()) return;
  Util::AppHistoryState& track = *tracks_[currentTrack_];
  stepBeforeRestore_ = track.currentStep;
  // Those settings make no step of their own: the step left keeps the
  // present ones.
  if (track.currentStep < track.renderSettings.size())
    track.renderSettings[track.currentStep] = presentRenderSettings();
  // A step from the state file may have no records yet. With 1 record, 4 rows and step 3, empty
  // ones are added up to 4 and nothing is put back.
  if (step < track.chainSnapshots.size()) {
    applyRecords(step);
  } else {
    Util::HistoryState* state = getHistoryState();
    const size_t rows = state ? state->entries.size() : 0;
    if (track.chainSnapshots.size() != rows && track.chainSnapshots.size() <= step)
      fillUpRecords(track, step + 1);
  }
  track.currentStep = step;
}

// The Clear button gets here too, through onClearClicked, and this override removes no product
// file. The records shrink to one before clearHistory, so what it triggers finds them ready.
void TavroAppHistoryWindow::resetHistory() {
  if (tracks_.empty()) return;
  Util::AppHistoryState& track = *tracks_[currentTrack_];
  track.chainSnapshots.clear();
  track.trimRanges.clear();
  track.renderSettings.clear();
  track.currentStep = 0;
  track.chainSnapshots.push_back(chainSnapshot());
  track.trimRanges.push_back(presentTrimRange());
  track.renderSettings.push_back(presentRenderSettings());
  clearHistory();
}

void TavroAppHistoryWindow::selectCurrentStep() {
  ListBox* list = getListBox();
  if (tracks_.empty() || !list) return;
  selectRowInEffect(tracks_[currentTrack_]->currentStep);
}

void TavroAppHistoryWindow::selectItem(unsigned int track) {
  if (track >= tracks_.size()) return;
  currentTrack_ = track;
  refreshList();
  // refreshList puts the indicator on the last row, so the step in effect is selected after it.
  selectCurrentStep();
}

void TavroAppHistoryWindow::setTrackCount(unsigned int count) {
  // A count of 0 gives 1. Going from 4 tracks to 2 with track 3 shown ends on track 1.
  const size_t wanted = std::max(count, 1u);
  if (tracks_.size() > wanted) tracks_.resize(wanted);
  while (tracks_.size() < wanted) {
    tracks_.push_back(makeTrackHistory());
    tracks_.back()->startedElsewhere = true;
  }
  if (currentTrack_ >= tracks_.size()) {
    currentTrack_ = static_cast<unsigned int>(tracks_.size() - 1);
    refreshCurrentTrack();
  }
}

// Later indices move down by one. With 4 tracks and track 2 shown, removing 0 makes the same
// history index 1, while removing 2 shows the former track 3, now at index 2.
void TavroAppHistoryWindow::removeTrack(unsigned int track) {
  if (track >= tracks_.size()) return;
  tracks_.erase(tracks_.begin() + track);
  if (tracks_.empty()) tracks_.push_back(makeTrackHistory());
  if (track < currentTrack_) --currentTrack_;
  if (currentTrack_ >= tracks_.size()) currentTrack_ = static_cast<unsigned int>(tracks_.size() - 1);
  refreshCurrentTrack();
}

void TavroAppHistoryWindow::moveTrack(unsigned int from, unsigned int to) {
  if (from >= tracks_.size() || to >= tracks_.size() || from == to) return;
  std::shared_ptr<Util::AppHistoryState> moved = tracks_[from];
  tracks_.erase(tracks_.begin() + from);
  tracks_.insert(tracks_.begin() + to, std::move(moved));
  // With track 2 shown, moving 0 to 3 makes it index 1 and moving 3 to 0 makes it index 3. The
  // same history stays shown, so these cases need no refresh.
  if (from == currentTrack_) {
    currentTrack_ = to;
    refreshList();
    selectCurrentStep();
  } else if (from < currentTrack_ && to >= currentTrack_) {
    --currentTrack_;
  } else if (from > currentTrack_ && to <= currentTrack_) {
    ++currentTrack_;
  }
}

void TavroAppHistoryWindow::refreshCurrentTrack() {
  refreshList();
  selectCurrentStep();
  invalidate();
}

}  // namespace UI
