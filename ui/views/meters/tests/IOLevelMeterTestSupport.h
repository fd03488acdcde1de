/*
 * Builds the meter that the tests examine and feeds it. MeterParams keeps in-memory controllers
 * and publishes them in a map; the fixture registers that map as \"Meter\", and make() points the
 * meter's properties at it through kBindings. show() then takes a result through delivery and
 * refresh, and readout() reads back what reached the panel. The registration is a raw pointer into
 * the fixture, so it has to be withdrawn before the fixture's members go.
 */
#pragma once

// An IO level meter in a widget frame, bound through key paths to parameters
// that the test owns (as the IO panel's layout binds them), with a readout
// panel of six channels and hand-made level results.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "ui/views/meters/IOLevelMeter.h"
#include "ui/widgets/controls/GlyphText.h"
#include "ui/views/meters/IOReadoutPanel.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace io_meter_test {

// A factor of ten is 20 dB, so 0 dB gives 1, -20 dB gives 0.1 and -6 dB gives about 0.501.
inline float amplitude(float dB) { return std::pow(10.0f, dB / 20.0f); }

// An enumeration that counts its gestures.
class GestureEnum : public Controller::EnumParamMemory {
 public:
  // `last` is the highest value allowed, so a range of 0 to 6 has seven choices.
  GestureEnum(unsigned int initial, unsigned int last) : EnumParamMemory(initial, value_range<unsigned int>(0, last)) {}
  void beginGrab() override { ++begins; }
  void endGrab() override { ++ends; }
  // Equal counts mean that each gesture begun was also ended; tests compare them with the number
  // of edits they expect.
  int begins = 0, ends = 0;
};

class GestureBool : public Controller::BoolParamMemory {
 public:
  explicit GestureBool(bool initial) : BoolParamMemory(initial) {}
  void beginGrab() override { ++begins; }
  int begins = 0;
};

// The level meter element's controllers, published under "Meter".
struct MeterParams {
  GestureBool enable{true};
  GestureBool showPeakHold{true};
  GestureBool enableLUFS{false};
  GestureEnum readoutType{0, 1};
  GestureEnum peakRMSScale{1, 1};
  GestureEnum kSystemScale{1, 2};
  GestureEnum lufsScale{1, 4};
  GestureEnum meterSource{0, 1};
  GestureEnum lufsTargetType{0, 1};
  GestureEnum displayType{2, 6};
  Controller::FloatParamMemory peakTarget{String("dB"), 0.0f, value_range<float>(-20.0f, 0.0f)};
  Controller::FloatParamMemory loudnessTarget{String("LUFS"), -23.0f, value_range<float>(-46.0f, 0.0f)};
  Controller::FloatParamMemory loudnessTolerance{String("LU"), 0.0f, value_range<float>(0.0f, 10.0f)};
  Controller::KeyValueCodingMap map;

  MeterParams() {
    publish("Enable", static_cast<Controller::BoolParam*>(&enable));
    publish("Show Peak Hold", static_cast<Controller::BoolParam*>(&showPeakHold));
    publish("Enable LUFS", static_cast<Controller::BoolParam*>(&enableLUFS));
    publish("Readout Type", static_cast<Controller::EnumParam*>(&readoutType));
    publish("Peak/RMS Scale Type", static_cast<Controller::EnumParam*>(&peakRMSScale));
    publish("K-System Scale Type", static_cast<Controller::EnumParam*>(&kSystemScale));
    publish("LUFS Scale Type", static_cast<Controller::EnumParam*>(&lufsScale));
    publish("Meter Source", static_cast<Controller::EnumParam*>(&meterSource));
    publish("LUFS Target Type", static_cast<Controller::EnumParam*>(&lufsTargetType));
    publish("Display Type", static_cast<Controller::EnumParam*>(&displayType));
    publish("Peak Target", static_cast<Controller::FloatParam*>(&peakTarget));
    publish("Loudness Target", static_cast<Controller::FloatParam*>(&loudnessTarget));
    publish("Loudness Tolerance", static_cast<Controller::FloatParam*>(&loudnessTolerance));
  }
  // P is deduced from the cast at the call, so the map receives the controller interface and not
  // the counting test class.
  template <typename P>
  void publish(const char* key, P* param) {
    map[String(key)] = param;
  }
};

// The key-path properties and the controller each names.
struct Binding {
  const char* property;
  const char* key;
};
// The display type's property is plainly \"Display Type\", without the word Controller that the
// others end in. make() goes through this table, so a controller missing from it stays unbound.
const Binding kBindings[] = {
    {"Enable Controller", "Enable"},
    {"Show Peak Hold Controller", "Show Peak Hold"},
    {"Enable LUFS Controller", "Enable LUFS"},
    {"Readout Type Controller", "Readout Type"},
    {"Peak/RMS Scale Type Controller", "Peak/RMS Scale Type"},
    {"K-System Scale Type Controller", "K-System Scale Type"},
    {"LUFS Scale Type Controller", "LUFS Scale Type"},
    {"Meter Source Controller", "Meter Source"},
    {"LUFS Target Type Controller", "LUFS Target Type"},
    {"Peak Target Controller", "Peak Target"},
    {"Loudness Target Controller", "Loudness Target"},
    {"Loudness Tolerance Controller", "Loudness Tolerance"},
    {"Display Type", "Display Type"},
};

// One result whose records are all `levels`, or `count` records.
inline DSP::Meter::Level::LevelResult resultOf(const DSP::Meter::Level::ChannelLevels& levels, size_t count = 24) {
  DSP::Meter::Level::LevelResult r;
  r.channels.assign(count, levels);
  r.channelCount = unsigned(count);
  return r;
}

class MeterFixture : public widget_test::WidgetFixture {
 protected:
  // The base class has already set up the canvas, frame and root, and `params` is complete before
  // this body runs, though it is declared further down. The panel gets its eight readout groups
  // switched on, with six channels each.
  MeterFixture() {
    canvas->registerKeyValueObject("Meter", static_cast<Controller::KeyValueCoding*>(&params.map));
    const bool groups[8] = {true, true, true, true, true, true, true, true};
    panel = new UI::IOReadoutPanel(frame, root, "I/O Readout Panel", 0, false, groups, 6);
  }
  // The meter goes first, while the controllers it is bound to still exist. Deleting null is
  // harmless, so a test may have deleted the meter itself, provided that it cleared the pointer.
  ~MeterFixture() override {
    delete meter;
    canvas->unregisterKeyValueObject("Meter");
  }

  struct Options {
    DSP::ChannelConfig layout = DSP::kChannelConfigStereo;
    int width = 24;
    int height = 274;
    bool bind = true;
    bool twoChannelMinimum = true;
    unsigned int stream = 0;
  };

  // Made, sized, bound and brought up as after a layout file.
  UI::IOLevelMeter* make(const Options& o) {
    meter = new UI::IOLevelMeter(frame, root, "Input IOLevelMeter", o.layout, nullptr, 2, nullptr, panel,
                                 std::make_pair(-96.0f, 0.0f), o.stream, false, o.twoChannelMinimum);
    meter->setBounds(0, 0, o.width, o.height);
    if (o.bind)
      for (const Binding& b : kBindings)
        meter->setProperty<String>(String(b.property), String("Meter.") + String(b.key));
    meter->OnLayoutLoaded();
    return meter;
  }
  UI::IOLevelMeter* make() { return make(Options()); }

  // Hands one result to the meter as a delivery, then refreshes.
  void show(const DSP::Meter::Level::LevelResult& result) {
    // A delivery takes pointers to results that are not const, so the caller's result is copied.
    // The copy lives until after the refresh.
    DSP::Meter::Level::LevelResult copy = result;
    meter->onResults(std::vector<DSP::Meter::Level::LevelResult*>{&copy}, checked_value<unsigned int>());
    meter->refresh();
  }

  std::string readout(unsigned int index) const {
    UI::GlyphText* r = panel->getReadout(index);
    // \"(none)\" marks a readout that does not exist, which tests must be able to tell from one
    // that exists and is empty.
    return r ? r->getText().StdString() : std::string("(none)");
  }

  MeterParams params;
  UI::IOReadoutPanel* panel = nullptr;
  UI::IOLevelMeter* meter = nullptr;
};

}  // namespace io_meter_test
