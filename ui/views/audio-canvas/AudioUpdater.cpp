/*
 * Keeps one entry per calculator and gets its bitmap painted, by a single worker for background
 * entries and inside the calling method for the others. Changes are recorded as dirty ranges of
 * data and view; pickNext takes them out of the entry, the calculator works on them, and an
 * unfinished calculation has them merged back. The info lock guards the entries, and the
 * calculating lock is held while the worker calculates. Callers may wait for the second while
 * holding the first, so the worker takes them one after the other. Methods call each other with
 * the info lock held, which needs a re-entrant lock.
 */
#include "ui/views/audio-canvas/AudioUpdater.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace UI {

namespace {

using Range = AudioUpdater::Range;

// Ranges include both ends: 5 to 5 is one frame, and (1, 0) is the usual empty value.
bool isEmpty(const Range& r) { return r.max < r.min; }

// The union of both spans; an empty side leaves the other.
void merge(Range& into, const Range& add) {
  if (isEmpty(add)) return;
  if (isEmpty(into)) {
    into = add;
    return;
  }
  // The gap between two spans is included: 10 to 20 and 50 to 60 become 10 to 60. This may redo
  // too much but misses nothing.
  into.min = std::min(into.min, add.min);
  into.max = std::max(into.max, add.max);
}

// A length of 0 needs its own case, because length - 1 would wrap around in unsigned arithmetic.
Range wholeTrack(uint64_t length) { return length ? Range(0, length - 1) : Range(1, 0); }

}  // namespace

AudioUpdater::AudioUpdater()
    : m_infoLock("Audio Updater Info Critical Section"),
      m_calculatingLock("Audio Updater Calculating Critical Section"),
      m_waitCondition("Audio Updater Wait Condition"),
      m_taskQueue(false) {
  // Started in the constructor's body, when the members are initialised. The one task runs until
  // the destructor stops it.
  m_taskQueue.Async([this] { run(); });
}

AudioUpdater::~AudioUpdater() {
  {
    Atomic::ScopedLock lock(m_infoLock);
    // The running calculation is asked to end early. The stop and wake flags are set under the
    // lock the worker waits with, so it cannot check them and then sleep through the broadcast.
    if (AudioCalculator* current = m_pCurrent.load()) current->setCancel(true);
    m_bStop.store(true);
    m_bWake = true;
    m_waitCondition.Broadcast();
  }
  // Waiting under the info lock would keep the worker from giving its
  // ranges back and seeing the stop flag.
  m_taskQueue.Wait();
}

std::shared_ptr<DIBits> AudioUpdater::createBitmap(int width, int height, float scaleFactor) {
  // Rounds to the nearest pixel and turns a negative size into 0. A width of 101 at scale 1.5 is
  // 151.5 and becomes 152.
  const int w = std::max(0, static_cast<int>(std::lround(width * scaleFactor)));
  const int h = std::max(0, static_cast<int>(std::lround(height * scaleFactor)));
  std::shared_ptr<DIBits> bitmap = DIBits::create(Size(w, h), 0u);
  bitmap->setScaleFactor(scaleFactor);
  return bitmap;
}

// The caller must hold the info lock. The returned pointer is valid only until an entry is added
// or removed.
AudioUpdater::Entry* AudioUpdater::find(const AudioCalculator* calculator, size_t* index) {
  if (!calculator) return nullptr;
  for (size_t i = 0; i < m_entries.size(); ++i)
    if (m_entries[i].calculator.get() == calculator) {
      if (index) *index = i;
      return &m_entries[i];
    }
  return nullptr;
}

checked_value<size_t> AudioUpdater::findCalculator(const AudioCalculator* calculator) {
  Atomic::ScopedLock lock(m_infoLock);
  size_t index = 0;
  if (!find(calculator, &index)) return {};
  return index;
}

// Reports only work still waiting: ranges already picked for a running calculation have left the
// entry and return only if it does not finish.
bool AudioUpdater::getDirtyRanges(const AudioCalculator* calculator, Range& data, Range& view) {
  Atomic::ScopedLock lock(m_infoLock);
  Entry* e = find(calculator);
  if (!e) return false;
  data = e->dirtyData;
  view = e->dirtyView;
  return true;
}

// Only asks the worker to stop and does not wait, so the calculation may still be running when
// this returns.
void AudioUpdater::cancelIfCurrent(const AudioCalculator* calculator) {
  AudioCalculator* current = m_pCurrent.load();
  if (current && current == calculator) current->setCancel(true);
}

void AudioUpdater::waitForCurrent(const AudioCalculator* calculator) {
  if (m_pCurrent.load() != calculator || !calculator) return;
  m_pCurrent.load()->setCancel(true);
  // Getting this lock means the worker is no longer calculating. The caller holds the info lock,
  // so no new entry can be picked meanwhile. Clearing the current calculator makes the worker skip
  // one that it has picked but not begun.
  Atomic::ScopedLock calculating(m_calculatingLock);
  m_pCurrent.store(nullptr);
}

void AudioUpdater::wake() {
  Atomic::ScopedLock lock(m_infoLock);
  // The flag remembers a wake that comes while the worker is busy; a broadcast alone would be
  // lost.
  m_bWake = true;
  m_waitCondition.Broadcast();
}

// Needs the info lock and a valid index. A foreground entry is calculated before this returns, so
// the caller waits for it.
void AudioUpdater::wakeOrComputeNow(size_t index, ProgressReporter* reporter, const CalculatorPtr& donor) {
  if (m_entries[index].background)
    wake();
  else
    computeNow(index, reporter, donor);
}

std::weak_ptr<DIBits> AudioUpdater::addCalculator(const CalculatorPtr& calculator, int width, int height,
                                                  const AudioScaleInfo& info, bool background, float scaleFactor,
                                                  ProgressReporter* reporter, const CalculatorPtr& donor) {
  if (!calculator) return {};
  Atomic::ScopedLock lock(m_infoLock);
  // Adding a calculator twice returns its existing bitmap; the new size, info and mode are
  // ignored.
  if (Entry* existing = find(calculator.get())) return existing->bitmap;
  Entry e;
  e.calculator = calculator;
  e.background = background;
  e.bitmap = createBitmap(width, height, scaleFactor);
  e.info = std::make_shared<const AudioScaleInfo>(info);
  e.dirtyData = wholeTrack(info.length);
  e.dirtyView = info.view;
  // Taken before the entry is moved into the list, which leaves e without its bitmap.
  std::weak_ptr<DIBits> result = e.bitmap;
  m_entries.push_back(std::move(e));
  wakeOrComputeNow(m_entries.size() - 1, reporter, donor);
  return result;
}

// Takes a bitmap as it is, and neither wakes the worker nor calculates. Work on the entry starts
// with a later call or the worker's next pass.
void AudioUpdater::addCalculatorWithBitmap(const CalculatorPtr& calculator, const AudioScaleInfo& info,
                                           bool background, const std::shared_ptr<DIBits>& bitmap) {
  if (!calculator) return;
  Atomic::ScopedLock lock(m_infoLock);
  if (find(calculator.get())) return;
  Entry e;
  e.calculator = calculator;
  e.background = background;
  e.bitmap = bitmap;
  e.info = std::make_shared<const AudioScaleInfo>(info);
  m_entries.push_back(std::move(e));
}

void AudioUpdater::removeCalculator(const AudioCalculator* calculator) {
  CalculatorPtr keep;  // released after the lock, so a calculator's end runs no updater code under it
  {
    Atomic::ScopedLock lock(m_infoLock);
    size_t index = 0;
    if (!find(calculator, &index)) return;
    // The worker uses the calculator through a raw pointer, so it must have left the calculation
    // before the entry gives up its reference.
    waitForCurrent(calculator);
    keep = std::move(m_entries[index].calculator);
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
  }
}

std::weak_ptr<DIBits> AudioUpdater::resizeBitmap(const AudioCalculator* calculator, int width, int height,
                                                 float scaleFactor) {
  Atomic::ScopedLock lock(m_infoLock);
  size_t index = 0;
  Entry* e = find(calculator, &index);
  if (!e) return {};
  cancelIfCurrent(calculator);
  // The worker may still be painting the old bitmap, so a background entry keeps both until
  // pickNext swaps them. A second resize before that replaces the pending one, and the weak
  // pointer returned for it expires.
  e->pendingBitmap = createBitmap(width, height, scaleFactor);
  e->dirtyView = e->info->view;
  if (e->background) {
    std::weak_ptr<DIBits> result = e->pendingBitmap;
    wake();
    return result;
  }
  e->bitmap = std::move(e->pendingBitmap);
  e->pendingBitmap.reset();
  std::weak_ptr<DIBits> result = e->bitmap;
  computeNow(index, nullptr, {});
  return result;
}

void AudioUpdater::setBackground(const AudioCalculator* calculator, bool background) {
  Atomic::ScopedLock lock(m_infoLock);
  size_t index = 0;
  Entry* e = find(calculator, &index);
  if (!e) return;
  // Waiting, not just cancelling, keeps the worker and the calling thread from painting the same
  // bitmap when an entry moves to the foreground.
  waitForCurrent(calculator);
  e->background = background;
  wakeOrComputeNow(index);
}

void AudioUpdater::setActive(const AudioCalculator* calculator, bool active) {
  Atomic::ScopedLock lock(m_infoLock);
  size_t index = 0;
  Entry* e = find(calculator, &index);
  // Setting the same state again neither cancels nor starts anything. An inactive entry keeps its
  // dirty ranges, and they are worked off once it is active again.
  if (!e || e->calculator->isActive() == active) return;
  e->calculator->setActive(active);
  if (!active)
    cancelIfCurrent(calculator);
  else
    wakeOrComputeNow(index);
}

void AudioUpdater::invalidateRange(const AudioCalculator* calculator, const Range& range,
                                   ProgressReporter* reporter, const CalculatorPtr& donor) {
  Atomic::ScopedLock lock(m_infoLock);
  size_t index = 0;
  Entry* e = find(calculator, &index);
  if (!e) return;
  cancelIfCurrent(calculator);
  // The cancelled calculation later merges its own unfinished ranges into this one.
  merge(e->dirtyData, range);
  wakeOrComputeNow(index, reporter, donor);
}

void AudioUpdater::refreshView(const AudioCalculator* calculator) {
  Atomic::ScopedLock lock(m_infoLock);
  size_t index = 0;
  Entry* e = find(calculator, &index);
  if (!e) return;
  cancelIfCurrent(calculator);
  // Marks only the view, so this call asks for a repaint without marking any data for
  // recalculation.
  e->dirtyView = e->info->view;
  wakeOrComputeNow(index);
}

void AudioUpdater::setScaleInfo(const AudioCalculator* calculator, const AudioScaleInfo& info,
                                ProgressReporter* reporter, const CalculatorPtr& donor) {
  Atomic::ScopedLock lock(m_infoLock);
  size_t index = 0;
  Entry* e = find(calculator, &index);
  if (!e) return;
  if (m_bInterruptOnScaleChange) cancelIfCurrent(calculator);
  // Marks nothing dirty itself: updateScales reports what the new scales require at the next pick.
  // While suspended the info is only stored.
  e->info = std::make_shared<const AudioScaleInfo>(info);
  if (m_nSuspend.load() == 0) wakeOrComputeNow(index, reporter, donor);
}

void AudioUpdater::setSettings(const AudioCalculator* calculator, size_t count, const void* bytes) {
  Atomic::ScopedLock lock(m_infoLock);
  size_t index = 0;
  Entry* e = find(calculator, &index);
  if (!e) return;
  cancelIfCurrent(calculator);
  const uint8_t* b = static_cast<const uint8_t*>(bytes);
  // Copies the bytes, so the caller's buffer may go away afterwards. Null bytes leave the settings
  // empty, and pickNext then does not apply them.
  e->settings.assign(b, b + (b ? count : 0));
  wakeOrComputeNow(index);
}

void AudioUpdater::suspend() {
  // Calls nest, and only the first one cancels and waits.
  if (m_nSuspend.fetch_add(1) != 0) return;
  Atomic::ScopedLock lock(m_infoLock);
  if (AudioCalculator* current = m_pCurrent.load()) current->setCancel(true);
  // Taken only to wait until the worker has left its calculation, and released at once. After that
  // the worker sees the count before it begins another.
  Atomic::ScopedLock calculating(m_calculatingLock);
}

void AudioUpdater::resume() {
  int n = m_nSuspend.load();
  // Counts down only from a positive value, so a surplus resume leaves 0. n keeps the value before
  // the step: after two suspends the first resume sees 2 and returns, the second sees 1 and
  // restarts work.
  while (n > 0 && !m_nSuspend.compare_exchange_weak(n, n - 1)) {
  }
  if (n != 1) return;
  {
    Atomic::ScopedLock lock(m_infoLock);
    // The worker skips foreground entries, so they have to be calculated here.
    for (size_t i = 0; i < m_entries.size(); ++i)
      if (!m_entries[i].background) computeNow(i, nullptr, {});
  }
  wake();
}

void AudioUpdater::setInterruptOnScaleChange(bool interrupt) {
  {
    Atomic::ScopedLock lock(m_infoLock);
    if (m_bInterruptOnScaleChange == interrupt) return;
    m_bInterruptOnScaleChange = interrupt;
  }
  if (interrupt) wake();
}

// For the worker, searches from index for the next entry with work and leaves index there. For a
// direct calculation, it looks only at the given entry. The caller must hold the info lock, since
// the entry's ranges and bitmap are changed.
bool AudioUpdater::pickNext(size_t& index, bool forWorker, std::shared_ptr<DIBits>& bitmap, Range& data,
                            Range& view) {
  for (; index < m_entries.size(); ++index) {
    Entry& e = m_entries[index];
    if (!e.calculator || (forWorker && !e.background) || !e.calculator->isActive()) {
      if (forWorker) continue;
      return false;
    }
    Range d(1, 0), v(1, 0);
    e.calculator->updateScales(*e.info, d, v, e.bitmap.get());
    merge(e.dirtyData, d);
    merge(e.dirtyView, v);
    const Range& shown = e.info->view;
    if (isEmpty(shown)) {
      e.dirtyView = Range(1, 0);
    } else if (!isEmpty(e.dirtyView)) {
      // Cuts the dirty view to what is shown. With 100 to 300 shown, 0 to 500 becomes 100 to 300,
      // while 400 to 500 becomes 400 to 300, which counts as empty.
      e.dirtyView.min = std::max(e.dirtyView.min, shown.min);
      e.dirtyView.max = std::min(e.dirtyView.max, shown.max);
    }
    if (!e.settings.empty()) {
      bool recompute = false, repaint = false;
      // The stored settings are passed at each pick, and the calculator answers what they make
      // necessary. This comes after the clipping, because a repaint covers the whole shown range.
      e.calculator->applySettings(e.settings, recompute, repaint);
      if (recompute) e.dirtyData = wholeTrack(e.info->length);
      if (repaint) e.dirtyView = shown;
    }
    // An entry with nothing dirty is passed over, except for a track of length 0: its ranges are
    // empty anyway, yet the calculator still has to be run for it.
    if (isEmpty(e.dirtyData) && isEmpty(e.dirtyView) && e.info->length != 0) {
      if (forWorker) continue;
      return false;
    }
    data = e.dirtyData;
    view = e.dirtyView;
    e.calculator->setPendingRanges(data, view);
    // Emptied so that ranges added during the calculation are kept apart from the ones it is
    // working on.
    e.dirtyData = e.dirtyView = Range(1, 0);
    if (e.pendingBitmap) {
      // The new bitmap comes into use only here, at the start of a calculation, so one calculation
      // paints into one bitmap throughout.
      e.bitmap = std::move(e.pendingBitmap);
      e.pendingBitmap.reset();
    }
    // Cleared here, under the info lock: a cancel from now on, also one that
    // comes before the calculation begins, stops it.
    e.calculator->setCancel(false);
    // Only the worker's calculator is recorded, so the cancel methods do not reach a foreground
    // calculation.
    if (forWorker) m_pCurrent.store(e.calculator.get());
    bitmap = e.bitmap;
    return true;
  }
  return false;
}

// Needs the info lock. Does nothing if the calculator has been removed.
void AudioUpdater::giveBack(const AudioCalculator* calculator, const Range& data, const Range& view) {
  // Merged with what was added while the calculation ran, so neither is lost.
  if (Entry* e = find(calculator)) {
    merge(e->dirtyData, data);
    merge(e->dirtyView, view);
  }
}

// Returns 0 when the work is done; with other results the callers put the ranges back. Catching
// everything keeps an exception from ending the worker's loop.
int AudioUpdater::computeSafely(AudioCalculator* calculator, DIBits* bitmap, ProgressReporter* reporter,
                                const CalculatorPtr& donor) {
  try {
    return calculator->computeUnlessCancelled(bitmap, reporter, donor);
  } catch (...) {
    // Out of memory or a failing source: the work cannot be done now.
    return 2;
  }
}

void AudioUpdater::computeNow(size_t index, ProgressReporter* reporter, const CalculatorPtr& donor) {
  Atomic::ScopedLock lock(m_infoLock);
  if (index >= m_entries.size()) return;
  std::shared_ptr<DIBits> bitmap;
  Range data, view;
  size_t i = index;
  if (!pickNext(i, false, bitmap, data, view)) return;
  CalculatorPtr calculator = m_entries[i].calculator;
  // Finds the entry again by its calculator, not by the index. The shared pointer above keeps the
  // calculator alive until then.
  if (computeSafely(calculator.get(), bitmap.get(), reporter, donor) != 0) giveBack(calculator.get(), data, view);
}

void AudioUpdater::run() {
  // Each turn makes one pass over the entries and then sleeps until woken.
  while (!m_bStop.load()) {
    size_t index = 0;
    while (m_nSuspend.load() == 0 && !m_bStop.load()) {
      std::shared_ptr<DIBits> bitmap;
      Range data, view;
      std::weak_ptr<AudioCalculator> picked;  // identity only: never locked here
      {
        Atomic::ScopedLock lock(m_infoLock);
        if (!pickNext(index, true, bitmap, data, view)) break;
        picked = m_entries[index].calculator;
      }
      // Goes on even if this entry becomes dirty again; whoever marks it sets the wake flag, which
      // brings another pass.
      ++index;
      // Stays 1 if the calculation is skipped below, so the picked ranges go back to the entry.
      int result = 1;
      {
        Atomic::ScopedLock calculating(m_calculatingLock);
        AudioCalculator* current = m_pCurrent.load();
        // Checked again under the calculating lock, because a suspend, removal or mode change may
        // have come after the pick.
        if (m_nSuspend.load() == 0 && current) {
          aboutToCalculate(*current);
          result = computeSafely(current, bitmap.get(), nullptr, {});
        }
      }
      {
        Atomic::ScopedLock lock(m_infoLock);
        // The picked entry, also when a removal or a change of mode cleared
        // the current calculator before its calculation began.
        if (result != 0)
          for (Entry& e : m_entries)
            if (!picked.owner_before(e.calculator) && !e.calculator.owner_before(picked) && !picked.expired()) {
              // Two pointers of which neither orders before the other share one owner. Comparing
              // this way avoids a temporary strong reference, which could make the worker the last
              // owner and destroy the calculator here.
              merge(e.dirtyData, data);
              merge(e.dirtyView, view);
            }
        m_pCurrent.store(nullptr);
      }
      // A result of 2 goes on with the other entries: one unreadable clip
      // does not starve the other displays.
    }
    Atomic::ScopedLock lock(m_infoLock);
    while (!m_bWake && !m_bStop.load()) m_waitCondition.Wait(&m_infoLock);
    // Cleared under the lock, before the next pass. Ranges given back after a failure do not set
    // it, so a failing entry is tried again at the next wake, not in a tight loop.
    m_bWake = false;
  }
}

}  // namespace UI
