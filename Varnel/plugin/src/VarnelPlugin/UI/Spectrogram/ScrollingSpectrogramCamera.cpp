// The scrolling spectrogram's camera and mouse: drags pan or rotate the 3D
// view through the trackball, the wheel zooms or (with Option) changes the
// height, a right click without movement opens the frequency-scale menu, and
// camera presets are reached in a 500 ms animation. A drag is one gesture of
// the parameters it moves.

#include <cmath>

#include "Varnel/plugin/src/VarnelPlugin/DSP/HudState.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Varnel.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrogram/ScrollingSpectrogram.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Trackball/Trackball.h"
#include "controller/Param.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Frame.h"
#include "ui/core/UIClock.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/widgets/controls/Menu.h"

namespace UI {
inline namespace Varnel {

namespace {

using Hud = ::DSP::HudState::HudState;
using StreamingMeter = Ormelin::DSP::Meter::StreamingSpectrogram::StreamingSpectrogram;

const uint32_t kAnimationMs = 500;
// Translation units for each pixel dragged, so a pan of 100 pixels moves the view by 0.3.
const float kPanPerPixel = 0.003f;

// Scalar part first. The renderer takes x, y, z, w, so applyRotation reorders the members when it
// hands one over.
struct Quaternion {
  double w, x, y, z;
};

// r is {angle in radians, x, y, z}, the layout of the four accum and four base parameters. The
// axis is used as given, without normalizing. An angle of 0 gives (1, 0, 0, 0), the identity,
// whatever the axis holds, so a zeroed accum rotates nothing.
Quaternion fromAxisAngle(const float r[4]) {
  const double h = double(r[0]) / 2.0, s = std::sin(h);
  return {std::cos(h), s * r[1], s * r[2], s * r[3]};
}

// Hamilton product. The order matters: the result turns by b first and then by a.
Quaternion multiply(const Quaternion& a, const Quaternion& b) {
  return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
          a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z, a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x};
}

Trackball::AxisAngle toAxisAngle(const float r[4]) {
  Trackball::AxisAngle a;
  a.angle = r[0];
  a.x = r[1];
  a.y = r[2];
  a.z = r[3];
  return a;
}

}  // namespace

// Drops NaN and infinities here, so a bad sum from a drag or an animation step leaves the
// parameter at its last value. Without a HUD state the write does nothing.
void ScrollingSpectrogram::writeState(unsigned index, float value) {
  if (!state_ || !std::isfinite(value)) return;
  if (Controller::FloatParam* p = state_->GetFloatController(state_->GetParamName(index))) p->setInOneGesture(value);
}

// The counterpart of writeState for zoom and height, which live in the spectrogram's own meter and
// not in the HUD state.
void ScrollingSpectrogram::writeMeter(unsigned index, float value) {
  if (!ownMeter_ || !std::isfinite(value)) return;
  if (Controller::FloatParam* p = ownMeter_->GetFloatController(ownMeter_->GetParamName(index)))
    p->setInOneGesture(value);
}

// The translation, accum and base parameters stay grabbed from a press to
// its release, so that a drag reaches the host as one gesture.
void ScrollingSpectrogram::beginDragGesture() {
  // The flag makes a second call during a drag do nothing, so beginGrab and endGrab stay paired.
  if (dragGesture_ || !state_) return;
  dragGesture_ = true;
  const auto grab = [this](unsigned index) {
    Controller::FloatParam* p = state_->GetFloatController(state_->GetParamName(index));
    if (!p || p->grabbed) return;
    // Set before beginGrab and cleared only after endGrab, so code reached from either call sees
    // the parameter as grabbed.
    p->grabbed = true;
    p->beginGrab();
  };
  grab(Hud::kXTranslation);
  grab(Hud::kYTranslation);
  for (unsigned a = 0; a < 4; ++a) {
    grab(Hud::kRotationAccum + a);
    grab(Hud::kRotationBase + a);
  }
}

void ScrollingSpectrogram::endDragGesture() {
  // release() calls this in 2D mode too, where no drag gesture was begun; the flag then ends it
  // here.
  if (!dragGesture_ || !state_) return;
  dragGesture_ = false;
  const auto release = [this](unsigned index) {
    Controller::FloatParam* p = state_->GetFloatController(state_->GetParamName(index));
    if (!p || !p->grabbed) return;
    p->endGrab();
    p->grabbed = false;
  };
  release(Hud::kXTranslation);
  release(Hud::kYTranslation);
  for (unsigned a = 0; a < 4; ++a) {
    release(Hud::kRotationAccum + a);
    release(Hud::kRotationBase + a);
  }
}

// Reads both rotations back from the parameters, so callers must write those first. The renderer's
// context has to be current for setRotation, hence the scope.
void ScrollingSpectrogram::applyRotation() {
  if (!renderer_) return;
  ContextScope scope(this);
  if (!scope.usable()) return;
  float accum[4], base[4];
  for (unsigned a = 0; a < 4; ++a) {
    accum[a] = floatState(Hud::kRotationAccum + a);
    base[a] = floatState(Hud::kRotationBase + a);
  }
  // Accum stands on the left, so the running drag turns the view after the base rotation, about
  // the axes of the screen and not those of the already turned model.
  const Quaternion q = multiply(fromAxisAngle(accum), fromAxisAngle(base));
  const float rotation[4] = {float(q.x), float(q.y), float(q.z), float(q.w)};
  renderer_->setRotation(rotation);
}

// Folds the drag's rotation into the base and clears accum, which leaves the visible orientation
// as it was. It runs at press, so that a drag starts from an empty accum, and at release, so that
// the result is kept in base.
void ScrollingSpectrogram::commitRotation() {
  float accum[4], base[4];
  for (unsigned a = 0; a < 4; ++a) {
    accum[a] = floatState(Hud::kRotationAccum + a);
    base[a] = floatState(Hud::kRotationBase + a);
  }
  // With an angle of 0 there is nothing to fold in, and base is not rewritten.
  if (accum[0] != 0.0f) {
    Trackball::AxisAngle b = toAxisAngle(base);
    Trackball::compose(toAxisAngle(accum), b);
    const float next[4] = {b.angle, b.x, b.y, b.z};
    for (unsigned a = 0; a < 4; ++a) writeState(Hud::kRotationBase + a, next[a]);
  }
  for (unsigned a = 0; a < 4; ++a) writeState(Hud::kRotationAccum + a, 0.0f);
}

// Starts a drag by capturing the mouse. In 3D the order counts: the grab comes first so that the
// writes of commitRotation fall inside the gesture, and accum is emptied before the trackball
// starts to fill it.
bool ScrollingSpectrogram::press(const Point& pt, bool right) {
  if (right) {
    rightButton_ = true;
    notMoved_ = true;
  }
  if (!renderer_) return false;
  rightButton_ = right;
  notMoved_ = true;
  // A second button pressed during a drag only changes which button counts, and so whether the
  // drag pans or rotates; the gesture and the trackball start are kept.
  if (m_pFrame && m_pFrame->getCaptureWindow() == this) return true;
  if (m_pFrame) m_pFrame->setMouseCapture(this);
  lastPoint_ = pt;
  if (!is2D()) {
    beginDragGesture();
    commitRotation();
    const auto area = renderer_->getTrackballRect(getWidth(), getHeight());
    // Mouse y counts down from the top, while the trackball gets y counted up from the bottom. The
    // pixel ranges include both ends, hence the + 1: columns 10 to 109 are 100 pixels wide.
    Trackball::beginDrag(pt.x, getHeight() - pt.y, area.first.first, area.second.first,
                         area.first.second - area.first.first + 1, area.second.second - area.second.first + 1);
  }
  if (!right) pressPoint_ = pt;
  return true;
}

bool ScrollingSpectrogram::release() {
  if (!renderer_) return false;
  // Before endDragGesture, so that the final base and accum values still belong to the drag's
  // gesture.
  if (!is2D()) commitRotation();
  endDragGesture();
  if (!m_pFrame || m_pFrame->getCaptureWindow() != this) return false;
  m_pFrame->clearMouseCapture();
  pressPoint_ = checked_value<Point>();
  // Reached only with the capture held and already given back, so the menu opens with the mouse
  // free. onMouseMove clears notMoved_ on a single captured move, so even a tiny drag suppresses
  // the menu.
  if (notMoved_ && rightButton_) showFrequencyScaleMenu();
  return true;
}

bool ScrollingSpectrogram::onMouseLeftPress(const Point& pt, unsigned) { return press(pt, false); }
bool ScrollingSpectrogram::onMouseRightPress(const Point& pt, unsigned) { return press(pt, true); }
bool ScrollingSpectrogram::onMouseLeftRelease(const Point&, unsigned) { return release(); }
bool ScrollingSpectrogram::onMouseRightRelease(const Point&, unsigned) { return release(); }

bool ScrollingSpectrogram::onMouseLeftDoubleClick(const Point&, unsigned) {
  updateViewFrame();
  return true;
}

bool ScrollingSpectrogram::onMouseMove(const Point& pt, unsigned) {
  if (renderer_ && m_pFrame && m_pFrame->getCaptureWindow() == this) {
    if (!is2D()) {
      // Without global parameters this is mode 0.
      const bool modeOne = global_ && global_->GetEnumParam(::DSP::kUIThread, ::DSP::Varnel::Varnel::kSpectrogramMouseMode) == 1;
      // Mode 0 "LMB Pan / RMB Rotate", mode 1 the other way round.
      if (rightButton_ == modeOne) {
        const Point last = lastPoint_.valid() ? lastPoint_.get() : pt;
        writeState(Hud::kXTranslation, floatState(Hud::kXTranslation) + float(pt.x - last.x) * kPanPerPixel);
        // Subtracted because mouse y grows downwards: dragging 10 pixels up adds 0.03.
        writeState(Hud::kYTranslation, floatState(Hud::kYTranslation) - float(pt.y - last.y) * kPanPerPixel);
        applyView();
      } else {
        float accum[4];
        for (unsigned a = 0; a < 4; ++a) accum[a] = floatState(Hud::kRotationAccum + a);
        Trackball::AxisAngle r = toAxisAngle(accum);
        // Updates r in place from the accumulated rotation; base stays untouched until
        // commitRotation.
        Trackball::dragTo(pt.x, getHeight() - pt.y, r);
        const float next[4] = {r.angle, r.x, r.y, r.z};
        for (unsigned a = 0; a < 4; ++a) writeState(Hud::kRotationAccum + a, next[a]);
        applyRotation();
      }
      cameraChangedByUser(this);
      // The user's drag wins over a running preset animation, whose next step would otherwise
      // overwrite it.
      animation_.running = false;
    }
    notMoved_ = false;
  }
  // Also kept up to date without the capture; the pan above measures each step from here.
  lastPoint_ = pt;
  return true;
}

bool ScrollingSpectrogram::onMouseWheel(const Point&, int delta, unsigned modifiers) {
  if (is2D()) return false;
  const bool command = (modifiers & EventFlagCommand) != 0, shift = (modifiers & EventFlagShift) != 0;
  if (!Native::isAltKeyDown()) {
    // Command gives a tenth of the normal step and wins over Shift, which gives four times. A
    // delta of 120 changes the zoom by 0.036, 0.0036 or 0.144.
    const float step = command ? 0.00003f : shift ? 0.0012f : 0.0003f;
    const float zoom = ownMeter_ ? ownMeter_->GetFloatParam(::DSP::kUIThread, StreamingMeter::kZoom) : 0.0f;
    writeMeter(StreamingMeter::kZoom, zoom + float(delta) * step);
    applyView();
    cameraChangedByUser(this);
    return true;
  }
  // A delta of 120 changes the height by 0.0312, with Command by 0.0078 and with Shift by 0.0936.
  // currentCamera does not record height, so presets leave it alone.
  float step = float(delta) * 0.00026f;
  step *= command ? 0.25f : shift ? 3.0f : 1.0f;
  const float height = ownMeter_ ? ownMeter_->GetFloatParam(::DSP::kUIThread, StreamingMeter::kHeight) : 0.0f;
  writeMeter(StreamingMeter::kHeight, height + step);
  return true;
}

SpectrogramCameraState ScrollingSpectrogram::currentCamera() const {
  SpectrogramCameraState s;
  s.zoom = ownMeter_ ? ownMeter_->GetFloatParam(::DSP::kUIThread, StreamingMeter::kZoom) : 0.0f;
  s.xTranslation = floatState(Hud::kXTranslation);
  s.yTranslation = floatState(Hud::kYTranslation);
  for (unsigned a = 0; a < 4; ++a) {
    s.rotationAccum[a] = floatState(Hud::kRotationAccum + a);
    s.rotationBase[a] = floatState(Hud::kRotationBase + a);
  }
  return s;
}

// Only records the two ends and the start time; stepViewAnimation moves the view. As the start is
// read from the parameters, a preset chosen during an animation continues from the point reached.
void ScrollingSpectrogram::goToCameraPreset(unsigned index) {
  if (!state_ || index >= state_->GetCameraPresetCount()) return;
  const ::DSP::HudState::CameraPreset p = state_->GetCameraPreset(index);
  SpectrogramCameraState target;
  target.name = p.name;
  target.zoom = p.zoom;
  target.xTranslation = p.xTranslation;
  target.yTranslation = p.yTranslation;
  for (unsigned a = 0; a < 4; ++a) {
    target.rotationAccum[a] = p.rotationAccum[a];
    target.rotationBase[a] = p.rotationBase[a];
  }
  animation_.start = currentCamera();
  animation_.target = target;
  animation_.startMs = getUITimeMs();
  animation_.running = true;
}

void ScrollingSpectrogram::stepViewAnimation() {
  if (!animation_.running) return;
  const uint32_t elapsed = getUITimeMs() - animation_.startMs;
  if (elapsed >= kAnimationMs) {
    animation_.running = false;
    // Applies the target itself and not a mix, so the view lands exactly on the preset even when
    // the last step comes late.
    applyCameraState(animation_.target);
    return;
  }
  const float g = float(elapsed) / float(kAnimationMs);
  const SpectrogramCameraState& a = animation_.start;
  const SpectrogramCameraState& b = animation_.target;
  // Linear in time: after 125 ms g is 0.25, and a zoom going from 1 to 2 stands at 1.25. The
  // rotations are mixed number by number in the same way.
  const auto mix = [g](float x, float y) { return x + (y - x) * g; };
  SpectrogramCameraState s;
  s.zoom = mix(a.zoom, b.zoom);
  s.xTranslation = mix(a.xTranslation, b.xTranslation);
  s.yTranslation = mix(a.yTranslation, b.yTranslation);
  for (unsigned i = 0; i < 4; ++i) {
    s.rotationAccum[i] = mix(a.rotationAccum[i], b.rotationAccum[i]);
    s.rotationBase[i] = mix(a.rotationBase[i], b.rotationBase[i]);
  }
  applyCameraState(s);
}

// Writes the parameters before touching the renderer, because applyRotation and the translation
// below read them back instead of using s.
void ScrollingSpectrogram::applyCameraState(const SpectrogramCameraState& s) {
  writeState(Hud::kXTranslation, s.xTranslation);
  writeState(Hud::kYTranslation, s.yTranslation);
  for (unsigned a = 0; a < 4; ++a) {
    writeState(Hud::kRotationAccum + a, s.rotationAccum[a]);
    writeState(Hud::kRotationBase + a, s.rotationBase[a]);
  }
  applyRotation();
  if (renderer_) {
    ContextScope scope(this);
    if (scope.usable()) renderer_->setTranslation(floatState(Hud::kXTranslation), floatState(Hud::kYTranslation));
  }
  writeMeter(StreamingMeter::kZoom, s.zoom);
}

void ScrollingSpectrogram::chooseFrequencyScale(unsigned type) {
  // The limit matches the six names in showFrequencyScaleMenu, whose index is the type stored
  // here.
  if (type > 5 || !state_) return;
  if (Controller::EnumParam* p = state_->GetEnumController(state_->GetParamName(Hud::kMagScaleType)))
    p->setInOneGesture(type);
  if (renderer_) {
    ContextScope scope(this);
    const float sr = sampleRate();
    // The renderer wants the history in samples: 10 s at 48000 Hz is 480000. The product is taken
    // in double because a float holds every whole number only up to 16777216.
    if (scope.usable())
      renderer_->setSpectrumFormat(fftSize(), uint64_t(double(historySeconds_) * double(sr)), type, sr);
  }
  frequencyScaleChanged();
}

// The in-canvas menu: its items end it, so no loop waits for the choice.
void ScrollingSpectrogram::showFrequencyScaleMenu() {
  if (!m_pFrame) return;
  scaleSubmenu_.reset();
  // Both menus are members because they must outlive this call: popupAt does not wait, and the
  // main menu is given only a plain pointer to the submenu.
  scaleMenu_.reset(new Menu(m_pFrame, nullptr, String("Spectrogram Frequency Scale Menu"), MenuStyle::Framed));
  scaleSubmenu_.reset(new Menu(m_pFrame, nullptr, String("Spectrogram Frequency Scale Submenu"), MenuStyle::Framed));
  static const char* const kNames[6] = {"Linear", "Mel", "Bark", "Log", "Extended Log", "Flat Log"};
  const unsigned current = enumState(Hud::kMagScaleType);
  for (unsigned k = 0; k < 6; ++k) {
    const String text = k == current ? String("\u2713 ") + String(kNames[k]) : String(kNames[k]);
    // k is captured by value, since the handler runs after the loop has ended.
    scaleSubmenu_->addTextItem(text, nullptr).connect(this, [this, k] {
      if (scaleMenu_) scaleMenu_->close();
      chooseFrequencyScale(k);
    });
  }
  scaleMenu_->addTextItem(String("Frequency Scale"), scaleSubmenu_.get());
  scaleMenu_->popupAt(this, checked_value<Point>());
}

}  // namespace Varnel
}  // namespace UI
