#include "app/session/TrimFadeOverlay.h"

#include "app/session/TrimFadeNode.h"
#include "app/session/TrimFadeWaveformTinting.h"
#include "ui/graphics/AGGInlineRenderer.h"
#include "ui/panels/history/HistoryWindow.h"
#include "ui/views/audio-canvas/TimeScale.h"

namespace UI {

TrimFadeOverlay::TrimFadeOverlay(Frame* frame, Window* parent, String name, AudioCanvas* canvas, TimeScale* scale,
                                 Window* waveformWindow, HistoryWindow* history)
    : Window(frame, parent, std::move(name)),
      AudioCanvasWindow(canvas),
      timeScale(scale),
      waveform(waveformWindow),
      historyWindow(history) {}

TrimFadeOverlay::~TrimFadeOverlay() = default;

void TrimFadeOverlay::setTinting(TrimFadeWaveformTinting* t) { tinting = t; }
void TrimFadeOverlay::OnLayoutLoaded() {}
void TrimFadeOverlay::draw(DrawContext& dc) { Window::draw(dc); }
bool TrimFadeOverlay::onMouseRightPress(const Point&, unsigned) { return false; }
void TrimFadeOverlay::onMouseEnter() {}
void TrimFadeOverlay::onMouseLeave() {}
void TrimFadeOverlay::onParamChanged() {}
std::vector<float> TrimFadeOverlay::buildFadeCurve(unsigned int, int, float, float) { return {}; }
double TrimFadeOverlay::curveShape(unsigned int, double) { return 0.0; }
TrimFadeOverlay::TrimParam* TrimFadeOverlay::getTrimStartParam() const { return nullptr; }
TrimFadeOverlay::TrimParam* TrimFadeOverlay::getTrimEndParam() const { return nullptr; }
TrimFadeOverlay::RangeParam* TrimFadeOverlay::getFadeInParam() const { return nullptr; }
TrimFadeOverlay::RangeParam* TrimFadeOverlay::getFadeOutParam() const { return nullptr; }
Controller::EnumParam* TrimFadeOverlay::getFadeInTypeParam() const { return nullptr; }
Controller::EnumParam* TrimFadeOverlay::getFadeOutTypeParam() const { return nullptr; }
TrimFadeOverlay::Boundaries TrimFadeOverlay::getBoundaries() const { return Boundaries{0.5, 0.5, 0.5, 0.5, false}; }

}  // namespace UI
