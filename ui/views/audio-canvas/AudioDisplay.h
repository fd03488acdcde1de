/*
 * Declares a window that shows the bitmap painted for one calculator, and the state it keeps
 * between polls. A subclass turns a source into a calculator through createCalculator; the updater
 * then keeps that calculator in an entry together with its bitmap. The display shares ownership of
 * the calculator but only watches the bitmap, because the updater may replace it on a resize. The
 * updater and the scales are borrowed raw pointers.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/Window.h"
#include "ui/graphics/DIBits.h"
#include "ui/views/audio-canvas/AudioCalculator.h"
#include "ui/views/audio-canvas/AudioCanvas.h"
#include "ui/views/audio-canvas/AudioDisplaySource.h"

namespace UI {

class AmpScale;
class AudioUpdater;
class FreqScale;
class MagScale;
class Text;
class TimeScale;

// Base window of the previews: hands its source's calculator to the updater,
// draws the bitmap the worker paints, repaints finished columns on a 100 ms
// poll, shows progress text, zooms the time axis with the wheel and computes
// only while it can be seen.
class AudioDisplay : public Window, public AudioCanvasWindow {
 public:
  AudioDisplay(AudioCanvas* canvas, Frame* frame, Window* parent, String name, AudioUpdater* updater,
               bool progressText, TimeScale* timeScale, AmpScale* ampScale, FreqScale* freqScale,
               MagScale* magScale, bool removeOnClear);
  // Always takes its calculator out of the updater, so that no source
  // outlives the clip it reads.
  ~AudioDisplay() override;

  void draw(DrawContext& dc) override;
  void onShow() override;
  void onHide() override;
  void layoutChildren() override;
  void onAlphaChanged(unsigned char ownAlpha) override;
  void onTimer(unsigned timerId) override;
  bool onMouseWheel(const Point& pt, int delta, unsigned modifiers) override;

  // Does nothing by default. AudioDisplayFrame::setDetail calls it on each display it holds, so a
  // subclass that draws differently in detail mode overrides it.
  virtual void setDetail(bool) {}
  virtual void setDrawLaneSeparators(bool draw) { m_bDrawLaneSeparators = draw; }
  virtual bool isOpaque() { return false; }
  // AudioUpdater tells calculators apart by address: adding one it already has returns the
  // existing bitmap and ignores the new size. A new calculation therefore needs a new object.
  virtual std::shared_ptr<AudioCalculator> createCalculator(const std::shared_ptr<AudioDisplaySource>& source) = 0;

  void setSource(const std::shared_ptr<AudioDisplaySource>& source, ProgressReporter* reporter = nullptr,
                 AudioDisplay* donor = nullptr, bool computeNow = false, bool noProgressUpdate = false);
  void setCalculator(const std::shared_ptr<AudioCalculator>& calculator, ProgressReporter* reporter = nullptr,
                     AudioDisplay* donor = nullptr, bool computeNow = false, bool noProgressUpdate = false);
  void clearSource();
  void invalidateRange(const value_range<uint64_t>& range, bool refreshScaleInfo, ProgressReporter* reporter = nullptr,
                       AudioDisplay* donor = nullptr, bool noProgressUpdate = false);
  void setSettings(size_t count, const void* bytes);
  void setMagRange(const value_range<float>& range);
  void setFreqScaleType(int type);
  void setBackground(bool background);
  // Keeps each calculator made from now on computing while the display is
  // hidden.
  void setUpdaterFlag(bool keepComputing) { m_bKeepComputingWhenHidden = keepComputing; }
  bool getUpdaterFlag() const { return m_bKeepComputingWhenHidden; }
  void freeze(bool frozen);
  // Overwrites the whole state with 1 or 0, so whatever value was there before is lost.
  void setNotifyWhenFinished(bool notify) { m_uNotifyState = notify ? 1 : 0; }
  void armFinishedNotification();
  int getLaneCount() const;
  value_range<int> getLaneRows(int lane) const;
  void setProgressTextOffset(int offset);
  Signal<DIBits*>& getFinishedSignal() { return finished; }
  void setComposite(bool composite) { m_bComposite = composite; }
  bool isComposite() const { return m_bComposite; }

  const std::shared_ptr<AudioCalculator>& getCalculator() const { return m_spCalculator; }
  // Null once the updater has dropped or replaced the bitmap. The returned pointer keeps the
  // bitmap alive while the caller uses it, so lock once and test the result.
  std::shared_ptr<DIBits> getBitmap() const { return m_wpBitmap.lock(); }
  const std::shared_ptr<AudioDisplaySource>& getSource() const { return m_spSource; }
  Text* getProgressText() const { return m_pProgressText; }
  // Polls the calculation: repaints finished columns, progress text.
  void updateProgress();
  // Returned by value, and the updater stores its own copy. A later change to the scales reaches a
  // calculation only when a new info is handed over.
  AudioScaleInfo makeScaleInfo() const;

  // Passes a raw pointer that holds no reference to the bitmap.
  Signal<DIBits*> finished;

 protected:
  void onScaleChanged();
  void startCalculation(ProgressReporter* reporter, AudioDisplay* donor, bool computeNow, bool noProgressUpdate);
  void checkBitmapSize();
  // A visible window whose own alpha is 0 counts as not shown. Only this window's alpha is tested,
  // not the one combined with its parents.
  bool isShown() const { return isVisible() && getOwnAlpha() != 0; }

  // Must outlive the display, whose destructor still takes the calculator out of it.
  AudioUpdater* m_pUpdater;
  Text* m_pProgressText = nullptr;
  Text* m_pProgressShadow = nullptr;
  int32_t m_nProgressTextOffset = 0;
  bool m_bKeepComputingWhenHidden = false;
  std::shared_ptr<AudioDisplaySource> m_spSource;
  bool m_bBackground = false;
  std::shared_ptr<AudioCalculator> m_spCalculator;
  std::weak_ptr<DIBits> m_wpBitmap;
  TimeScale* m_pTimeScale;
  AmpScale* m_pAmpScale;
  FreqScale* m_pFreqScale;
  MagScale* m_pMagScale;
  // These four are unset at first, so a generation of 0 can be told from none seen yet.
  checked_value<int> m_seenGeneration;
  checked_value<int> m_finalShown;
  checked_value<int> m_previewShown;
  checked_value<int> m_notifiedGeneration;
  bool m_bBusy = false;
  bool m_bDrawLaneSeparators = true;
  bool m_bRemoveOnClear;
  bool m_bWheelZoom = true;
  float m_fZoomBase = 1.1f;
  bool m_bComposite = false;
  int32_t m_nFreezeState = 0;
  // A strong reference, unlike m_wpBitmap, so it stays valid when the updater replaces its bitmap.
  std::shared_ptr<DIBits> m_spSnapshot;
  uint8_t m_uNotifyState = 0;
  unsigned m_uTimer = 0;
};

}  // namespace UI
