#pragma once

#include <cstddef>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"
#include "app/session/KeyPathProperty.h"
#include "controller/Param.h"
#include "ui/core/Window.h"
#include "ui/views/audio-canvas/AudioCanvas.h"

namespace UI {

class HistoryWindow;
class TimeScale;
class TrimFadeNode;
class TrimFadeWaveformTinting;

// A transparent window over the waveform with four handles: trim start,
// fade-in end, fade-out start and trim end. Dragging a handle moves its
// boundary, clicking a fade handle makes a default fade, double-clicking
// resets, a right click inside a fade offers its curve shapes. It holds no
// values of its own: six parameters named by key paths hold the trims (sample
// indices), the fade ranges (empty when last < first, written as (1, 0)) and
// the curve types. Finished edits become undo steps of the history window.
class TrimFadeOverlay : public Window, public AudioCanvasWindow {
 public:
  typedef value_range<long long> SampleRange;
  typedef Controller::Param<long long> TrimParam;
  typedef Controller::Param<SampleRange> RangeParam;

  enum HandleIndex { FadeInStart = 0, FadeInEnd = 1, FadeOutStart = 2, FadeOutEnd = 3, HandleCount = 4 };

  TrimFadeOverlay(Frame* frame, Window* parent, String name, AudioCanvas* canvas, TimeScale* timeScale,
                  Window* waveform, HistoryWindow* historyWindow);
  ~TrimFadeOverlay() override;

  void setTinting(TrimFadeWaveformTinting* tinting);

  void OnLayoutLoaded() override;
  void draw(DrawContext& dc) override;
  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;
  void onMouseEnter() override;
  void onMouseLeave() override;

  // The key-path properties' callback: place the handles, repaint, forget
  // the contours.
  void onParamChanged();

  // The contour points' rows of a fade of n columns between yTop and yBottom
  // for a curve type: yTop + (1 - g(t)) * (yBottom - yTop), t = (i + 0.5) / n.
  static std::vector<float> buildFadeCurve(unsigned int type, int n, float yTop, float yBottom);
  // Points first .. first + count - 1 of the same n (cut to n).
  static std::vector<float> buildFadeCurve(unsigned int type, long long n, float yTop, float yBottom,
                                           long long first, long long count);
  // g(t) of a curve type; 0 above the last type.
  static double curveShape(unsigned int type, double t);

  TrimFadeNode* getHandle(HandleIndex index) const { return handles[index]; }
  TrimParam* getTrimStartParam() const;
  TrimParam* getTrimEndParam() const;
  RangeParam* getFadeInParam() const;
  RangeParam* getFadeOutParam() const;
  Controller::EnumParam* getFadeInTypeParam() const;
  Controller::EnumParam* getFadeOutTypeParam() const;
  bool isDragging() const { return dragging; }
  // Trim-start drags whose limit (trim end minus both fades) lay below 0: the
  // values disagreed and the trim start was held at 0.
  unsigned int getHeldTrimStarts() const { return heldTrimStarts; }
  bool isHovered() const { return hovered; }
  // The contour points of a fade that the last repaint drew.
  size_t getContourPointCount(bool fadeOut) const {
    return (fadeOut ? fadeOutCurveCache : fadeInCurveCache).ys.size();
  }

  // Boundary x positions in overlay coordinates (fractional): trim start,
  // fade-in end, fade-out start, trim end.
  struct Boundaries {
    double trimStart, fadeInEnd, fadeOutStart, trimEnd;
    bool trimStartKnown;
  };
  Boundaries getBoundaries() const;

 private:
  struct Values {
    long long T, E;
    SampleRange fadeIn, fadeOut;
    long long Lin, Lout;
  };

  bool isViewUsable() const;
  // All four trim and range parameters resolve and the view is usable.
  bool readValues(Values& v) const;
  double sampleX(long long sample) const;
  int waveformOffset() const;
  void updateHandles();
  void updateHandleVisibility();
  void setDragging(bool on);
  void onHandleDragged(const Point& position, const Point& grabOffset, TrimFadeNode* handle);
  void onHandleClicked(TrimFadeNode* handle);
  void onHandleDoubleClicked(TrimFadeNode* handle);
  void recordStep(const String& text);
  void chooseCurve(bool fadeOut, unsigned int type);
  HandleIndex indexOf(const TrimFadeNode* handle) const;
  void drawFade(class AGGInlineRenderer& renderer, bool fadeOut);
  void drawGuide(class AGGInlineRenderer& renderer, const TrimFadeNode* handle, float width, unsigned int color);

  TimeScale* timeScale;
  Window* waveform;
  HistoryWindow* historyWindow;
  KeyPathProperty<Controller::EnumParam>* fadeInTypeProperty = nullptr;
  KeyPathProperty<Controller::EnumParam>* fadeOutTypeProperty = nullptr;
  KeyPathProperty<RangeParam>* fadeInProperty = nullptr;
  KeyPathProperty<RangeParam>* fadeOutProperty = nullptr;
  KeyPathProperty<TrimParam>* trimStartProperty = nullptr;
  KeyPathProperty<TrimParam>* trimEndProperty = nullptr;
  TrimFadeNode* handles[HandleCount] = {nullptr, nullptr, nullptr, nullptr};
  // The rows of a fade's points within view: points first, first + 1, ... of
  // a fade of `columns` columns.
  struct CurveCache {
    std::vector<float> ys;
    long long columns = 0;
    long long first = 0;
    void clear() {
      ys.clear();
      columns = first = 0;
    }
  };
  CurveCache fadeInCurveCache;
  CurveCache fadeOutCurveCache;
  TrimFadeWaveformTinting* tinting = nullptr;
  bool hovered = false;
  bool dragging = false;
  unsigned int heldTrimStarts = 0;
};

}  // namespace UI
