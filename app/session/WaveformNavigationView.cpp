/*
 * Builds the track area's windows around four shared axis models and keeps them in step with the
 * engine's current track. A track signal leads through onCurrentTrackChanged to setUpTrack, which
 * makes a new source, resets the axes to the whole clip and then applies any view ranges kept in
 * the track's record. The track watch leads the other way, to onTrackRemoved, which empties the
 * windows and axes again. User input in the selection overlay goes out through this view's own
 * signals, and selections also set the transport's loop range.
 */
#include "app/session/WaveformNavigationView.h"

#include "TsBase/Util/Path.h"
#include "TsAudio/Audio/Decode/Vodove/File.h"
#include "Vodove/Clip.h"
#include "app/clips/TavroClipController.h"
#include "app/controllers/TransportController.h"
#include "app/engine/AudioEngine.h"
#include "app/session/SegmentationView.h"
#include "app/session/SelectionOverlay.h"
#include "app/session/TrimFadeOverlay.h"
#include "app/session/TrimFadeWaveformTinting.h"
#include "ui/views/audio-canvas/AmpScale.h"
#include "ui/views/audio-canvas/AudioDisplayEditListSource.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/audio-canvas/TimeRuler.h"
#include "ui/views/audio-canvas/TimeScale.h"
#include "ui/views/audio-canvas/Waveform.h"

namespace UI {

TavroAudioDisplayFrame::TavroAudioDisplayFrame(AudioCanvas* canvas, Frame* frame, Window* parent, String name,
                                               TimeScale* timeScale, AmpScale* ampScale, FreqScale* freqScale,
                                               MagScale* magScale, TimeRuler* timeRuler)
    : AudioDisplayFrame(canvas, frame, parent, std::move(name), timeScale, ampScale, freqScale, magScale, timeRuler,
                        nullptr, nullptr, nullptr) {
  setDynamicLayout(LayoutFactoryMade);
}

TavroAudioDisplayFrame::~TavroAudioDisplayFrame() = default;

// Calls the draw of Window directly and so passes over AudioDisplayFrame's own, which is how the
// border is left out.
void TavroAudioDisplayFrame::draw(DrawContext& dc) { Window::draw(dc); }

namespace {
// Ranges with min above max stand for "nothing selected"; a range of (0, 0) would be one sample,
// as both ends are inclusive.
const value_range<unsigned long long> kNoSelection(1, 0);
const value_range<float> kNoFrequencies(1.0f, 0.0f);
}  // namespace

WaveformNavigationView::WaveformNavigationView(AudioCanvas* canvas, Frame* frame, Window* parent,
                                               AudioUpdater* updater, TransportState* transportState,
                                               UIControllers::TransportController* controller,
                                               AudioEngine::AudioEngine* audio, bool updaterFlag,
                                               HistoryWindow* history)
    : Window(frame, parent, "Track View"),
      AudioCanvasWindow(canvas),
      transport(transportState),
      timeScale(new TimeScale("WaveformNavigationView TimeScale", -1, -1, false)),
      ampScale(new AmpScale("WaveformNavigationView AmpScale")),
      freqScale(new FreqScale("WaveformNavigationView FreqScale", true)),
      magScale(new MagScale("WaveformNavigationView MagScale")),
      engine(audio),
      transportController(controller) {
  timeRuler = new TimeRuler(canvas, frame, this, "WaveformNavigationView Time Ruler", timeScale.get(),
                            TimeRuler::Seconds, checked_value<unsigned int>());
  timeRuler->setDynamicLayout(LayoutFactoryMade);
  // The unit at the right end, after the numbers: at the left it hides the
  // label of the first tick and stands there alone.
  timeRuler->setUnitLabelRight(true);
  displayFrame = new TavroAudioDisplayFrame(canvas, frame, this, "WaveformNavigationView Audio Display Frame",
                                            timeScale.get(), ampScale.get(), freqScale.get(), magScale.get(),
                                            timeRuler);

  selectionOverlay = new SelectionOverlay(canvas, frame, displayFrame, "Selection Overlay", timeScale.get(),
                                          freqScale.get(), ampScale.get(), transport);
  selectionOverlay->setDynamicLayout(LayoutFactoryMade);
  selectionOverlay->setPlayheadImage("UI/png/waveform nav/playhead_with_arrow.png");
  const checked_value<unsigned int> blue = getPaletteColor("TavroBlue");
  if (blue.valid()) {
    // Stays unset when the palette has no such alpha, and is passed on that way; the fill colour
    // is still applied.
    checked_value<uint8_t> fillAlpha;
    const checked_value<unsigned char> paletteAlpha = getPaletteAlpha("WaveformSelectionFillAlpha");
    if (paletteAlpha.valid()) fillAlpha = paletteAlpha.get();
    selectionOverlay->setFillColor(blue.get(), fillAlpha);
    selectionOverlay->setEdgeColor(blue.get());
  }
  selectionOverlay->setEdgeAlpha(0);
  selectionOverlay->seekRequested.connect(this, [this](unsigned long long sample) { seekRequested(sample); });
  // The first of two handlers on this signal: this one turns the selection into the loop range and
  // ignores the frequencies, the one connected further down re-emits both ranges to this view's
  // listeners.
  selectionOverlay->selectionChanged.connect(
      this, [this](value_range<unsigned long long> selection, value_range<float>) {
        if (transportController) transportController->setLoopRange(selection);
      });

  segmentationView = new SegmentationView(frame, displayFrame, timeScale.get(), engine);
  segmentationView->setDynamicLayout(LayoutFactoryMade);

  waveform = new Waveform(canvas, frame, this, "WaveformNavigationView Waveform", 0, updater, timeScale.get(),
                          ampScale.get(), false, true);
  waveform->setDynamicLayout(LayoutFactoryMade);
  waveform->setUpdaterFlag(updaterFlag);
  waveform->setBackground(true);
  const unsigned int grey = 0xFF797C80u;
  waveform->setColors(0x00000000u, 0x00000000u, grey, grey, grey, grey, 0xFF1A1B1Cu);

  trimFadeOverlay = new TrimFadeOverlay(frame, displayFrame, "Trim & Fade Overlay", canvas, timeScale.get(), waveform,
                                        history);
  trimFadeOverlay->setDynamicLayout(LayoutFactoryMade);
  // The handles and the tinting stay hidden until setUpTrack has given the waveform a source;
  // onTrackRemoved hides them again.
  trimFadeOverlay->hide();
  tinting = new TrimFadeWaveformTinting(frame, displayFrame, "Trim & Fade Waveform Tinting");
  tinting->setDynamicLayout(LayoutFactoryMade);
  tinting->hide();
  trimFadeOverlay->setTinting(tinting);

  displayFrame->addDisplay(waveform);
  displayFrame->raise();
  // Stacking: the segment strip goes over the waveform, the selection over the strip and the trim
  // handles over the selection. The tinting is raised against the waveform instead, since it
  // shades the audio and takes no input. A new child window needs its place in this chain.
  segmentationView->raise(waveform);
  selectionOverlay->raise(segmentationView);
  trimFadeOverlay->raise(selectionOverlay);
  tinting->raise(waveform);

  selectionOverlay->selectionChanged.connect(
      this, [this](value_range<unsigned long long> selection, value_range<float> frequencies) {
        selectionChanged(selection, frequencies);
      });
  if (engine) {
    // Both signals share one handler, which looks the track up afresh, so it does not matter which
    // arrives first or whether both do. The constructor itself loads no track.
    engine->tracksChanged.connect(this, [this] { onCurrentTrackChanged(); });
    engine->currentTrackChanged.connect(this, [this] { onCurrentTrackChanged(); });
    // The signal reports later changes, so the present rate has to be fetched once here. The
    // handler also asks the engine again instead of using its argument; an invalid rate leaves the
    // canvas at the previous one.
    const checked_value<float> rate = engine->getSampleRate();
    if (rate.valid() && canvas) canvas->setSampleRate(rate.get());
    engine->sampleRateChanged.connect(this, [this](float) {
      const checked_value<float> current = engine->getSampleRate();
      if (current.valid() && m_pAudioCanvas) m_pAudioCanvas->setSampleRate(current.get());
    });
  }
  displayFrame->setRulersVisible(waveform->isVisible() && waveform->isEnabled(), false, false, true);
  selectionOverlay->refresh();
}

WaveformNavigationView::~WaveformNavigationView() {
  // The overlays, the segment strip and the display frame were given raw pointers to the axis
  // models. Those are unique_ptr members, destroyed after this body has run, so the windows
  // deleted here go first.
  delete tinting;
  delete trimFadeOverlay;
  delete segmentationView;
  delete selectionOverlay;
  delete displayFrame;
  source.reset();
}

void WaveformNavigationView::setSelection(const value_range<unsigned long long>& selection,
                                          const value_range<float>& frequencies) {
  selectionOverlay->setSelection(selection, frequencies);
}

void WaveformNavigationView::setPlayheadPosition(unsigned long long sample) {
  selectionOverlay->setPlayheadPosition(sample);
}

// The record is found through the engine at the time of the call, so call this while the track to
// be kept is still the current one; setUpTrack overwrites the axes without storing them.
void WaveformNavigationView::storeViewRanges() {
  Controller::TavroClipController* track = engine ? engine->getCurrentClipController() : nullptr;
  if (!track) return;
  const value_range<float> amp = ampScale->getRange();
  const TimeScale::SampleRange view = timeScale->view;
  // An empty range, such as the (1, 0) of a clip without samples, is not stored; the record keeps
  // its earlier values.
  if (amp.max < amp.min || view.max < view.min) return;
  track->clipInfo.amplitudeRange.start = amp.min;
  track->clipInfo.amplitudeRange.end = amp.max;
  track->clipInfo.timeRange.start = view.min;
  track->clipInfo.timeRange.end = view.max;
}

// If the track, its clip or its file is missing, the view stays as it is; emptying it is left to
// onTrackRemoved. A repeated signal for the same track loads it again, with a new source and the
// view ranges reset.
void WaveformNavigationView::onCurrentTrackChanged() {
  Controller::TavroClipController* track = engine ? engine->getCurrentClipController() : nullptr;
  Vodove::Clip* clip = track ? track->getClip() : nullptr;
  Vodove::File* file = clip ? clip->getFile() : nullptr;
  if (!file) return;
  setUpTrack(file->GetPath(), track->getSharedClip());
  trackWatch.watch(track, this, [this] { onTrackRemoved(); });
}

void WaveformNavigationView::setUpTrack(const String& filePath, const std::shared_ptr<Vodove::Clip>& clip) {
  // The source keeps the clip: the preview worker may read it after the track has gone.
  source = std::make_shared<AudioDisplayEditListSource>(Util::FilePath(filePath).GetFileName(), clip,
                                                        clip->createReader(0), AudioDisplayEditListSource::ChannelMode{});
  waveform->setSource(source);
  trimFadeOverlay->show();
  tinting->show();

  // The limits are wider than the range shown at first: the view starts at -1..1 but may be set as
  // far as -5..5.
  ampScale->setLimits(value_range<float>(-5.0f, 5.0f));
  ampScale->setRange(value_range<float>(-1.0f, 1.0f), false);
  ampScale->laneCount = 1;

  // Half the sample rate is the highest frequency the samples can hold: 22050 Hz at 44100.
  const float half = source->getSampleRate() * 0.5f;
  freqScale->laneCount = 1;
  freqScale->setLimits(value_range<float>(0.0f, half));
  freqScale->setRange(value_range<float>(0.0f, half), false);

  const uint64_t length = source->getLength();
  timeScale->setLength(length);
  // The last sample is inclusive: a length of 480000 gives 0..479999. Length 0 needs its own case
  // because length - 1 is unsigned and would wrap to the largest 64-bit value.
  timeScale->setViewRange(length == 0 ? TimeScale::SampleRange(1, 0) : TimeScale::SampleRange(0, length - 1), false);
  // Must follow the defaults above, which would otherwise overwrite the restored ranges. The
  // segments are rebuilt last, when the time scale has its final length and view.
  restoreViewRanges();
  segmentationView->rebuild();
}

void WaveformNavigationView::restoreViewRanges() {
  Controller::TavroClipController* track = engine ? engine->getCurrentClipController() : nullptr;
  if (!track) return;
  const Controller::TavroClipController::TavroClipInfo& info = track->clipInfo;
  // Both ranges or neither: with one of them unset, as for a track whose view was never stored,
  // the whole-clip defaults remain.
  if (!info.amplitudeRange.isSet() || !info.timeRange.isSet()) return;
  ampScale->setRange(value_range<float>(info.amplitudeRange.start, info.amplitudeRange.end), false);
  timeScale->setViewRange(TimeScale::SampleRange(info.timeRange.start, info.timeRange.end), false);
}

void WaveformNavigationView::onTrackRemoved() {
  selectionOverlay->setSelection(kNoSelection, kNoFrequencies);
  trimFadeOverlay->hide();
  tinting->hide();
  // The waveform lets go of the source before this view drops its own reference. The axes are
  // emptied after that, and the ruler is laid out last so that it sees the zero length.
  waveform->clearSource();
  source.reset();
  freqScale->laneCount = 0;
  freqScale->setLimits(value_range<float>(1.0f, 0.0f));
  timeScale->setLength(0);
  timeRuler->updateLayout();
}

}  // namespace UI
