/*
 * Declares the track area and the frame it draws in. The view owns the time, amplitude, frequency
 * and magnitude models and lends them to its child windows as raw pointers, so a change to one
 * model is shared by the windows that use it. Tracks come in through the engine's signals, not
 * through a public setter; callers set the selection and playhead, store the view ranges and
 * listen to the two signals.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "app/session/TrackWatch.h"
#include "ui/core/Window.h"
#include "ui/views/audio-canvas/AudioCanvas.h"
#include "ui/views/audio-canvas/AudioDisplayFrame.h"

namespace AudioEngine {
class AudioEngine;
}
namespace UIControllers {
class TransportController;
}
namespace Vodove {
class Clip;
}

namespace UI {

class AmpScale;
class AudioDisplayEditListSource;
class AudioUpdater;
class FreqScale;
class HistoryWindow;
class MagScale;
class SegmentationView;
class SelectionOverlay;
class TimeRuler;
class TimeScale;
class TrimFadeOverlay;
class TrimFadeWaveformTinting;
class Waveform;
struct TransportState;

// The track area's frame: the audio display frame without its border.
class TavroAudioDisplayFrame : public AudioDisplayFrame {
 public:
  TavroAudioDisplayFrame(AudioCanvas* canvas, Frame* frame, Window* parent, String name, TimeScale* timeScale,
                         AmpScale* ampScale, FreqScale* freqScale, MagScale* magScale, TimeRuler* timeRuler);
  ~TavroAudioDisplayFrame() override;

  void draw(DrawContext& dc) override;
};

// The track area: the current track's waveform with its time ruler, segment
// strip, playhead and selection, trims and fades. It owns the axis models,
// loads the engine's current track into its children and passes the
// selection overlay's requests on.
class WaveformNavigationView : public Window, public AudioCanvasWindow {
 public:
  // The engine and the transport controller are tested for null before this class calls them;
  // without an engine no track is loaded, without a controller selections set no loop.
  WaveformNavigationView(AudioCanvas* canvas, Frame* frame, Window* parent, AudioUpdater* updater,
                         TransportState* transport, UIControllers::TransportController* transportController,
                         AudioEngine::AudioEngine* engine, bool updaterFlag, HistoryWindow* history);
  ~WaveformNavigationView() override;

  // Either range may be empty, written with min above max as in (1, 0).
  void setSelection(const value_range<unsigned long long>& selection, const value_range<float>& frequencies);
  void setPlayheadPosition(unsigned long long sample);
  // Keeps the visible amplitude and time ranges in the current track's
  // record.
  void storeViewRanges();

  // Re-emitted from the selection overlay.
  Signal<unsigned long long> seekRequested;
  Signal<value_range<unsigned long long>, value_range<float>> selectionChanged;

  TimeScale& getTimeScale() { return *timeScale; }
  AmpScale& getAmpScale() { return *ampScale; }
  FreqScale& getFreqScale() { return *freqScale; }
  MagScale& getMagScale() { return *magScale; }
  TavroAudioDisplayFrame* getDisplayFrame() const { return displayFrame; }
  SelectionOverlay* getSelectionOverlay() const { return selectionOverlay; }
  SegmentationView* getSegmentationView() const { return segmentationView; }
  TrimFadeOverlay* getTrimFadeOverlay() const { return trimFadeOverlay; }
  TrimFadeWaveformTinting* getTinting() const { return tinting; }
  Waveform* getWaveform() const { return waveform; }
  TimeRuler* getTimeRuler() const { return timeRuler; }
  // Null until a track has been loaded and again after its removal. The reference follows the
  // member, so copy the pointer to hold on to one source.
  const std::shared_ptr<AudioDisplayEditListSource>& getSource() const { return source; }

 private:
  void onCurrentTrackChanged();
  // The clip must not be null: a reader is created from it at once.
  void setUpTrack(const String& filePath, const std::shared_ptr<Vodove::Clip>& clip);
  void restoreViewRanges();
  void onTrackRemoved();

  TransportState* transport;
  // Created before the child windows and never replaced; a change of track alters their contents,
  // so the pointers lent out stay valid.
  std::unique_ptr<TimeScale> timeScale;
  std::unique_ptr<AmpScale> ampScale;
  std::unique_ptr<FreqScale> freqScale;
  std::unique_ptr<MagScale> magScale;
  std::shared_ptr<AudioDisplayEditListSource> source;
  TimeRuler* timeRuler = nullptr;
  TavroAudioDisplayFrame* displayFrame = nullptr;
  SelectionOverlay* selectionOverlay = nullptr;
  SegmentationView* segmentationView = nullptr;
  TrimFadeOverlay* trimFadeOverlay = nullptr;
  TrimFadeWaveformTinting* tinting = nullptr;
  Waveform* waveform = nullptr;
  // Neither the engine nor the transport controller is owned or deleted here.
  AudioEngine::AudioEngine* engine;
  UIControllers::TransportController* transportController;
  // Declared last and therefore destroyed first among the members, while the models its callback's
  // handler uses still exist.
  TrackWatch trackWatch;
};

}  // namespace UI
