#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/ConditionVariable.h"
#include "TsBase/Util/CriticalSection.h"
#include "TsBase/Util/TaskQueue.h"
#include "ui/graphics/DIBits.h"
#include "ui/views/audio-canvas/AudioCalculator.h"

namespace UI {

// Runs the preview calculators of the audio displays: background entries on
// one worker task of the thread pool, the others at once on the calling
// thread. The worker paints straight into the entry's bitmap; displays poll
// the calculator's progress. Lock order: info lock, then calculating lock.
class AudioUpdater {
 public:
  using CalculatorPtr = std::shared_ptr<AudioCalculator>;
  using Range = value_range<uint64_t>;

  AudioUpdater();
  virtual ~AudioUpdater();
  AudioUpdater(const AudioUpdater&) = delete;
  AudioUpdater& operator=(const AudioUpdater&) = delete;

  std::weak_ptr<DIBits> addCalculator(const CalculatorPtr& calculator, int width, int height,
                                      const AudioScaleInfo& info, bool background, float scaleFactor = 1.0f,
                                      ProgressReporter* reporter = nullptr, const CalculatorPtr& donor = {});
  void addCalculatorWithBitmap(const CalculatorPtr& calculator, const AudioScaleInfo& info, bool background,
                               const std::shared_ptr<DIBits>& bitmap);
  // Returns once a running calculation of the calculator has stopped.
  void removeCalculator(const AudioCalculator* calculator);
  checked_value<size_t> findCalculator(const AudioCalculator* calculator);
  std::weak_ptr<DIBits> resizeBitmap(const AudioCalculator* calculator, int width, int height,
                                     float scaleFactor = 1.0f);
  void setBackground(const AudioCalculator* calculator, bool background);
  void setActive(const AudioCalculator* calculator, bool active);
  void invalidateRange(const AudioCalculator* calculator, const Range& range, ProgressReporter* reporter = nullptr,
                       const CalculatorPtr& donor = {});
  void refreshView(const AudioCalculator* calculator);
  void setScaleInfo(const AudioCalculator* calculator, const AudioScaleInfo& info,
                    ProgressReporter* reporter = nullptr, const CalculatorPtr& donor = {});
  void setSettings(const AudioCalculator* calculator, size_t count, const void* bytes);
  // Nesting pause of all calculations; resume computes the foreground entries.
  void suspend();
  void resume();
  void setInterruptOnScaleChange(bool interrupt);
  void wake();

  // A cleared bitmap of round(size x scale) pixels.
  static std::shared_ptr<DIBits> createBitmap(int width, int height, float scaleFactor = 1.0f);

  // The dirty ranges of an entry, for tests and diagnostics.
  bool getDirtyRanges(const AudioCalculator* calculator, Range& data, Range& view);

 protected:
  virtual void run();
  // On the worker, holding the calculating lock, just before a calculation
  // it picked begins.
  virtual void aboutToCalculate(const AudioCalculator&) {}

 private:
  struct Entry {
    CalculatorPtr calculator;
    bool background = false;
    std::shared_ptr<DIBits> bitmap;
    std::shared_ptr<DIBits> pendingBitmap;
    std::shared_ptr<const AudioScaleInfo> info;
    std::vector<uint8_t> settings;
    Range dirtyData{1, 0};
    Range dirtyView{1, 0};
  };

  Entry* find(const AudioCalculator* calculator, size_t* index = nullptr);
  void cancelIfCurrent(const AudioCalculator* calculator);
  void waitForCurrent(const AudioCalculator* calculator);
  void wakeOrComputeNow(size_t index, ProgressReporter* reporter = nullptr, const CalculatorPtr& donor = {});
  bool pickNext(size_t& index, bool forWorker, std::shared_ptr<DIBits>& bitmap, Range& data, Range& view);
  void computeNow(size_t index, ProgressReporter* reporter, const CalculatorPtr& donor);
  void giveBack(const AudioCalculator* calculator, const Range& data, const Range& view);
  static int computeSafely(AudioCalculator* calculator, DIBits* bitmap, ProgressReporter* reporter,
                           const CalculatorPtr& donor);

  std::atomic<bool> m_bStop{false};
  Atomic::CriticalSection m_infoLock;
  Atomic::CriticalSection m_calculatingLock;
  Atomic::ConditionVariable m_waitCondition;
  bool m_bWake = false;
  std::atomic<int> m_nSuspend{0};
  bool m_bInterruptOnScaleChange = true;
  Util::TaskQueue m_taskQueue;
  std::vector<Entry> m_entries;
  std::atomic<AudioCalculator*> m_pCurrent{nullptr};
};

}  // namespace UI
