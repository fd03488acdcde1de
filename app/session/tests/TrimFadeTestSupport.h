#pragma once

// Parameters that keep their value and count their gestures, the key-value
// objects that publish the trims, fades and curve types to a canvas, and a
// history window that records the undo steps it is asked for.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "ui/core/Canvas.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/panels/history/HistoryWindow.h"

namespace trim_test {

// A plain image entered in the image cache under the name, kept for the
// whole test program so that every test finds the same one.
inline std::shared_ptr<UI::DIBits> TestImage(const char* name, int width, int height, unsigned color) {
  static std::map<std::string, std::shared_ptr<UI::DIBits>> kept;
  std::shared_ptr<UI::DIBits>& image = kept[name];
  if (!image) {
    image = UI::DIBits::create(UI::Size(width, height), checked_value<unsigned>(color));
    UI::cacheEmbeddedImage(String(name), image, 0.0f);
  }
  return image;
}

typedef value_range<long long> SampleRange;

// Every set stores and emits, changed or not (as the engine's parameters do).
template <typename T>
class MemoryParam : public Controller::Param<T> {
 public:
  explicit MemoryParam(T initial) : value(initial) {}
  void set(const T& v) override {
    if (!this->grabbed) ++ungrabbedSets;
    value = v;
    ++sets;
    this->valueChanged(value);
  }
  T get() const override { return value; }
  void beginGrab() override { ++begins; }
  void endGrab() override { ++ends; }
  T value;
  int sets = 0;
  int ungrabbedSets = 0;
  int begins = 0;
  int ends = 0;
};

class CurveParam : public Controller::EnumParamMemory {
 public:
  CurveParam() : EnumParamMemory(0u, std::vector<String>{"Log", "Linear", "Cosine", "Equal power"}) {}
  void beginGrab() override { ++begins; }
  void endGrab() override { ++ends; }
  int begins = 0;
  int ends = 0;
};

// "controller.TrimsAndFades.{TrimStartSample, TrimEndSample, FadeInRange,
// FadeOutRange}" and "fade.{Fade In Type, Fade Out Type}".
struct TrimsAndFades {
  explicit TrimsAndFades(long long length)
      : trimStart(0), trimEnd(length - 1), fadeIn(SampleRange(1, 0)), fadeOut(SampleRange(1, 0)) {
    trims[String("TrimStartSample")] = static_cast<Controller::Param<long long>*>(&trimStart);
    trims[String("TrimEndSample")] = static_cast<Controller::Param<long long>*>(&trimEnd);
    trims[String("FadeInRange")] = static_cast<Controller::Param<SampleRange>*>(&fadeIn);
    trims[String("FadeOutRange")] = static_cast<Controller::Param<SampleRange>*>(&fadeOut);
    controller[String("TrimsAndFades")] = static_cast<Controller::KeyValueCoding*>(&trims);
    controller[String("notAPublisher")] = 7;
    fade[String("Fade In Type")] = static_cast<Controller::EnumParam*>(&fadeInType);
    fade[String("Fade Out Type")] = static_cast<Controller::EnumParam*>(&fadeOutType);
  }
  void publish(UI::Canvas& canvas) {
    canvas.registerKeyValueObject(String("controller"), static_cast<Controller::KeyValueCoding*>(&controller));
    canvas.registerKeyValueObject(String("fade"), static_cast<Controller::KeyValueCoding*>(&fade));
  }
  void withdraw(UI::Canvas& canvas) {
    canvas.unregisterKeyValueObject(String("controller"));
    canvas.unregisterKeyValueObject(String("fade"));
  }

  MemoryParam<long long> trimStart;
  MemoryParam<long long> trimEnd;
  MemoryParam<SampleRange> fadeIn;
  MemoryParam<SampleRange> fadeOut;
  CurveParam fadeInType;
  CurveParam fadeOutType;
  Controller::KeyValueCodingMap trims;
  Controller::KeyValueCodingMap controller;
  Controller::KeyValueCodingMap fade;
};

class RecordingHistory : public UI::HistoryWindow {
 public:
  RecordingHistory() : UI::HistoryWindow(nullptr, nullptr, nullptr, nullptr) {}
  void addHistoryStep(const String& text) override { steps.push_back(text); }
  std::vector<String> steps;
};

}  // namespace trim_test
