#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/clips/TavroClipController.h"
#include "app/session/TrackWatch.h"
#include "ui/core/Window.h"

namespace AudioEngine {
class AudioEngine;
}
namespace Command {
class CommandInvocation;
}
namespace UI {
class SegmentRunSelector;

class TimeScale;

// The colour strip over the track's waveform: one colour per segment label,
// silence in its own colour, bars between segments. Hovering highlights the
// run of same-labelled neighbours under the pointer; a click makes that run
// the engine's play range.
class SegmentationView : public Window {
 public:
  SegmentationView(Frame* frame, Window* parent, TimeScale* timeScale, AudioEngine::AudioEngine* engine);
  ~SegmentationView() override;

  void draw(DrawContext& dc) override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;
  void onMouseLeave() override;

  // Shows the strip for the engine's current track, or hides it.
  void rebuild();
  // Segment colours by label, then one colour per pixel column.
  void computeColumnColors(const std::vector<Segment>& segments);
  // Bars over the columns of the boundaries between visible segments.
  void paintBoundaries(const std::vector<Segment>& segments);

  const std::vector<uint32_t>& getColumnColors() const { return columnColors; }
  const std::vector<uint32_t>& getSegmentColors() const { return segmentColors; }
  bool isOverlayEnabled() const { return overlayEnabled; }
  bool isHighlightActive() const { return highlightActive; }
  unsigned getHighlightFirst() const { return highlightFirst; }
  unsigned getHighlightLast() const { return highlightLast; }
  uint8_t getFillAlpha() const { return fillAlpha; }
  uint8_t getHighlightAlpha() const { return highlightAlpha; }
  // How often a rebuild ran (hover checks count on it).
  unsigned getRebuildCount() const { return rebuildCount; }

 private:
  bool onEnableCommand(const Command::CommandInvocation& invocation);
  void updateHover(const Point& pt);
  float sampleRate() const;
  uint64_t sampleAtColumn(int x) const;
  unsigned segmentAtColumn(const std::vector<Segment>& segments, int x, float rate) const;

  TimeScale* timeScale;
  AudioEngine::AudioEngine* engine;
  std::unique_ptr<SegmentRunSelector> controller;
  std::vector<uint32_t> columnColors;
  uint32_t segmentTypeColors[5];
  std::vector<uint32_t> segmentColors;
  // Scratch of computeColumnColors: each column's sample and segment.
  std::vector<uint64_t> columnSamples;
  std::vector<unsigned> columnSegments;
  uint32_t silenceColor = 0;
  uint32_t boundaryColor = 0;
  unsigned boundaryWidth = 0;
  bool overlayEnabled = true;
  unsigned highlightFirst = 1, highlightLast = 0;
  bool highlightActive = false;
  uint8_t fillAlpha = 0;
  uint8_t highlightAlpha = 0;
  unsigned rebuildCount = 0;
  TrackWatch trackWatch;
};

}  // namespace UI
