#include "Vodove/PluginWindow/GenericPluginEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/Font.h"

namespace UI {

namespace {

const size_t kNone = static_cast<size_t>(-1);
const int kNameLeft = 10, kNameRight = 139;
const int kControlLeft = 145, kControlRight = 324;
const int kValueLeft = 332;
const unsigned int kBackground = 0xFF2A2D31u;
const unsigned int kRowShade = 0xFF31353Au;
const unsigned int kText = 0xFFE4E6E8u;
const unsigned int kDim = 0xFF9AA0A6u;
const unsigned int kTrack = 0xFF4A4F55u;
const unsigned int kFill = 0xFF4D9BE0u;
const unsigned int kThumb = 0xFFF2F2F2u;
const unsigned int kReadOut = 0xFF6FBF73u;

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool IsLogarithmic(const GenericEditorControl& c) {
  return c.logarithmic && c.minimum > 0.0f && c.maximum > c.minimum && std::isfinite(c.maximum);
}

// The text cut at a character boundary, with an ellipsis, to `width` pixels.
String Elided(Font* font, const String& text, int width) {
  if (font->getTextWidth(text) <= width) return text;
  std::string bytes = text.StdString();
  while (!bytes.empty()) {
    size_t end = bytes.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) --end;
    bytes.resize(end);
    const String cut = String((bytes + "\u2026").c_str());
    if (font->getTextWidth(cut) <= width) return cut;
  }
  return String("\u2026");
}

}  // namespace

GenericPluginEditor::GenericPluginEditor(Frame* frame, std::vector<GenericEditorControl> controlList, Getter getter,
                                         Setter setter, Gesture gestureFn)
    : Window(frame, nullptr, String("Generic Plug-in Editor")),
      controls(std::move(controlList)),
      get(std::move(getter)),
      set(std::move(setter)),
      gesture(std::move(gestureFn)) {
  const Size size = sizeFor(controls.size());
  setBounds(0, 0, size.width, size.height);
  shown.assign(controls.size(), 0.0f);
  for (size_t i = 0; i < controls.size(); ++i) shown[i] = get ? get(i) : 0.0f;
}

Size GenericPluginEditor::sizeFor(size_t rows) {
  // Without controls, one row says so.
  const size_t shownRows = std::max<size_t>(1, std::min<size_t>(rows, 1000));
  return Size(kWidth, 2 * kMargin + kRowHeight * static_cast<int>(shownRows));
}

void GenericPluginEditor::refresh() {
  for (size_t i = 0; i < controls.size(); ++i) {
    const float value = get ? get(i) : 0.0f;
    if (SameBits(value, shown[i])) continue;
    shown[i] = value;
    invalidate(rowRect(i));
  }
}

Rect GenericPluginEditor::rowRect(size_t row) const {
  const int top = kMargin + kRowHeight * static_cast<int>(std::min<size_t>(row, 1000));
  return Rect(0, kWidth - 1, top, top + kRowHeight - 1);
}

Rect GenericPluginEditor::controlRect(size_t row) const {
  const Rect r = rowRect(row);
  const int middle = (r.top + r.bottom) / 2;
  const GenericEditorControl::Kind kind = row < controls.size() ? controls[row].kind : GenericEditorControl::Slider;
  if (kind == GenericEditorControl::Toggle) return Rect(kControlLeft, kControlLeft + 33, middle - 8, middle + 8);
  if (kind == GenericEditorControl::Choice) return Rect(kControlLeft, kControlRight, middle - 10, middle + 10);
  return Rect(kControlLeft, kControlRight, middle - 3, middle + 3);
}

float GenericPluginEditor::toPosition(const GenericEditorControl& c, float value) {
  if (!(c.maximum > c.minimum) || !std::isfinite(value)) return 0.0f;
  float p = IsLogarithmic(c) ? std::log(std::max(value, c.minimum) / c.minimum) / std::log(c.maximum / c.minimum)
                             : (value - c.minimum) / (c.maximum - c.minimum);
  if (!std::isfinite(p)) return 0.0f;
  return std::min(1.0f, std::max(0.0f, p));
}

float GenericPluginEditor::fromPosition(const GenericEditorControl& c, float position) {
  const float p = std::isfinite(position) ? std::min(1.0f, std::max(0.0f, position)) : 0.0f;
  if (!(c.maximum > c.minimum)) return c.minimum;
  float value = IsLogarithmic(c) ? c.minimum * std::pow(c.maximum / c.minimum, p)
                                 : c.minimum + p * (c.maximum - c.minimum);
  if (c.integer) value = std::round(value);
  return std::min(c.maximum, std::max(c.minimum, value));
}

String GenericPluginEditor::valueText(size_t row) const {
  return row < controls.size() ? formatValue(controls[row], shown[row]) : String("");
}

String GenericPluginEditor::formatValue(const GenericEditorControl& c, float v) {
  if (c.kind == GenericEditorControl::Toggle) return String(v > 0.5f * (c.minimum + c.maximum) ? "On" : "Off");
  if (c.kind == GenericEditorControl::Choice) {
    for (const auto& choice : c.choices)
      if (std::fabs(choice.first - v) < 1e-4f) return choice.second;
  }
  char text[64];
  if (c.decibels && c.kind != GenericEditorControl::Choice) {
    if (!(v > 0.0f) || !std::isfinite(v)) return String(v == 0.0f ? "-inf dB" : "-");
    std::snprintf(text, sizeof text, "%.2f dB", 20.0 * std::log10(static_cast<double>(v)));
    return String(text);
  }
  if (!std::isfinite(v))
    std::snprintf(text, sizeof text, "%s", "-");
  else if (c.integer || c.kind == GenericEditorControl::Choice)
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(v));
  else if (std::fabs(v) >= 1000.0f)
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(v));
  else if (std::fabs(v) >= 100.0f)
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(v));
  else
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(v));
  String out(text);
  if (!c.unit.IsEmpty()) out = String("%1 %2").Arg(out).Arg(c.unit);
  return out;
}

void GenericPluginEditor::draw(DrawContext& dc) {
  dc.fillRect(getLocalRect(), 1, kBackground, 255);
  Canvas* canvas = getCanvas();
  Font* font = canvas ? canvas->getFont() : nullptr;
  if (controls.empty() && font) {
    const Rect row = rowRect(0);
    const String text(kNoControlsText);
    dc.drawText(font, Point((kWidth - font->getTextWidth(text)) / 2, (row.top + row.bottom + 1 - font->getLineHeight()) / 2),
                text, kDim, 255);
  }
  for (size_t i = 0; i < controls.size(); ++i) {
    const Rect row = rowRect(i);
    if (row.top >= getHeight()) break;
    if (i % 2 == 1) dc.fillRect(row, 1, kRowShade, 255);
    const GenericEditorControl& c = controls[i];
    const Rect box = controlRect(i);
    const float position = toPosition(c, shown[i]);
    switch (c.kind) {
      case GenericEditorControl::Slider:
      case GenericEditorControl::ReadOut: {
        dc.fillRect(box, 1, kTrack, 255);
        const int filled = box.left + static_cast<int>(std::lround(position * static_cast<float>(box.width() - 1)));
        dc.fillRect(Rect(box.left, filled, box.top, box.bottom), 1,
                    c.kind == GenericEditorControl::ReadOut ? kReadOut : kFill, 255);
        if (c.kind == GenericEditorControl::Slider)
          dc.drawRoundRect(Rect(filled - 4, filled + 4, box.top - 5, box.bottom + 5), 2, 1, kThumb, 255);
        break;
      }
      case GenericEditorControl::Toggle: {
        const bool on = shown[i] > 0.5f * (c.minimum + c.maximum);
        dc.drawRoundRect(box, 8, 1, on ? kFill : kTrack, 255);
        const int knob = on ? box.right - 8 : box.left + 8;
        dc.drawRoundRect(Rect(knob - 6, knob + 6, box.top + 2, box.bottom - 2), 6, 1, kThumb, 255);
        break;
      }
      case GenericEditorControl::Choice:
        dc.drawRoundRect(box, 3, 1, kTrack, 255);
        if (font) {
          const String label = Elided(font, valueText(i), box.width() - 30);
          dc.drawText(font, Point(box.left + 8, (box.top + box.bottom + 1 - font->getLineHeight()) / 2), label,
                      kText, 255);
          dc.drawText(font, Point(box.right - 14, (box.top + box.bottom + 1 - font->getLineHeight()) / 2),
                      String("\u25BE"), kDim, 255);
        }
        break;
    }
    if (!font) continue;
    const int textTop = (row.top + row.bottom + 1 - font->getLineHeight()) / 2;
    dc.drawText(font, Point(kNameLeft, textTop), Elided(font, c.name, kNameRight - kNameLeft), kText, 255);
    if (c.kind != GenericEditorControl::Choice)
      dc.drawText(font, Point(kValueLeft, textTop), valueText(i), c.kind == GenericEditorControl::ReadOut ? kDim : kText,
                  255);
  }
}

bool GenericPluginEditor::isUsable(size_t row) const {
  return row < controls.size() && controls[row].kind != GenericEditorControl::ReadOut;
}

void GenericPluginEditor::change(size_t row, float value) {
  if (!isUsable(row) || !std::isfinite(value)) return;
  if (set) set(row, value);
  shown[row] = get ? get(row) : value;
  invalidate(rowRect(row));
}

void GenericPluginEditor::dragTo(size_t row, int x) {
  const Rect box = controlRect(row);
  const float position = box.width() > 1 ? static_cast<float>(x - box.left) / static_cast<float>(box.width() - 1) : 0.0f;
  change(row, fromPosition(controls[row], position));
}

bool GenericPluginEditor::onMouseLeftPress(const Point& pt, unsigned) {
  for (size_t i = 0; i < controls.size(); ++i) {
    if (!isUsable(i)) continue;
    const Rect box = controlRect(i);
    const Rect reach(box.left - 6, box.right + 6, rowRect(i).top, rowRect(i).bottom);
    if (!reach.contains(pt)) continue;
    const GenericEditorControl& c = controls[i];
    if (gesture) gesture(i, true);
    if (c.kind == GenericEditorControl::Slider) {
      dragging = i;
      if (getFrame()) getFrame()->setMouseCapture(this);
      dragTo(i, pt.x);
      return true;
    }
    if (c.kind == GenericEditorControl::Toggle) {
      change(i, shown[i] > 0.5f * (c.minimum + c.maximum) ? c.minimum : c.maximum);
    } else if (!c.choices.empty()) {
      size_t next = 0;
      for (size_t k = 0; k < c.choices.size(); ++k)
        if (std::fabs(c.choices[k].first - shown[i]) < 1e-4f) next = (k + 1) % c.choices.size();
      change(i, c.choices[next].first);
    }
    if (gesture) gesture(i, false);
    return true;
  }
  return false;
}

bool GenericPluginEditor::onMouseMove(const Point& pt, unsigned) {
  if (dragging == kNone) return false;
  dragTo(dragging, pt.x);
  return true;
}

bool GenericPluginEditor::onMouseLeftRelease(const Point& pt, unsigned) {
  if (dragging == kNone) return false;
  const size_t row = dragging;
  dragTo(row, pt.x);
  dragging = kNone;
  if (getFrame() && getFrame()->getCaptureWindow() == this) getFrame()->clearMouseCapture();
  if (gesture) gesture(row, false);
  return true;
}

bool GenericPluginEditor::onMouseWheel(const Point& pt, int delta, unsigned) {
  for (size_t i = 0; i < controls.size(); ++i) {
    if (!isUsable(i) || controls[i].kind != GenericEditorControl::Slider || !rowRect(i).contains(pt)) continue;
    const GenericEditorControl& c = controls[i];
    const float steps = delta > 0 ? 1.0f : -1.0f;
    float next = c.integer ? shown[i] + steps : fromPosition(c, toPosition(c, shown[i]) + 0.01f * steps);
    next = std::min(c.maximum, std::max(c.minimum, next));
    if (gesture) gesture(i, true);
    change(i, next);
    if (gesture) gesture(i, false);
    return true;
  }
  return false;
}

}  // namespace UI
