#pragma once

// An IO panel in a widget frame, bound through key paths to gain, lock and
// scale-type parameters that the test owns (under "Gain") and to the level
// meters' controllers (under "Meter"), as the main window's layout binds it,
// with a preferences store in memory and a log of what it tells its owner.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "ui/views/meters/IOLevelMeter.h"
#include "ui/views/meters/IOPanel.h"
#include "ui/views/meters/IOPanelGlyphText.h"
#include "ui/views/meters/IOSlider.h"
#include "ui/views/meters/tests/IOLevelMeterTestSupport.h"
#include "ui/widgets/InlineEdit.h"

namespace io_panel_test {

// A gain parameter that counts its gestures and writes.
class GainParam : public Controller::FloatParamMemory {
 public:
  GainParam(float low, float high) : FloatParamMemory(String("dB"), 0.0f, value_range<float>(low, high)) {}
  void set(const float& v) override {
    ++sets;
    FloatParamMemory::set(v);
  }
  void beginGrab() override { ++begins; }
  void endGrab() override { ++ends; }
  void clearCounts() { sets = begins = ends = 0; }
  int sets = 0, begins = 0, ends = 0;
};

// The gain element's parameters, in the order of the panel's gain properties.
struct GainParams {
  GainParam inputLocked{-144.0f, 10.0f}, inputOffset{-30.0f, 30.0f}, inputLeft{-144.0f, 10.0f},
      inputRight{-144.0f, 10.0f};
  GainParam outputLocked{-144.0f, 10.0f}, outputOffset{-30.0f, 30.0f}, outputLeft{-144.0f, 10.0f},
      outputRight{-144.0f, 10.0f};
  Controller::BoolParamMemory inputLock{true}, outputLock{true};
  Controller::KeyValueCodingMap map;

  GainParams() {
    const char* names[8] = {"Gain Input Locked",  "Gain Input Locked Offset",  "Gain Input Left",
                            "Gain Input Right",   "Gain Output Locked",        "Gain Output Locked Offset",
                            "Gain Output Left",   "Gain Output Right"};
    for (unsigned int i = 0; i < 8; ++i) map[String(names[i])] = static_cast<Controller::FloatParam*>(gain(i));
    map[String("Input Lock")] = static_cast<Controller::BoolParam*>(&inputLock);
    map[String("Output Lock")] = static_cast<Controller::BoolParam*>(&outputLock);
    map[String("Not A Parameter")] = 5;
  }
  GainParam* gain(unsigned int i) {
    GainParam* all[8] = {&inputLocked, &inputOffset, &inputLeft, &inputRight,
                         &outputLocked, &outputOffset, &outputLeft, &outputRight};
    return all[i];
  }
  void clearCounts() {
    for (unsigned int i = 0; i < 8; ++i) gain(i)->clearCounts();
  }
};

// The gain and lock properties and the keys they name.
struct PanelBinding {
  const char* property;
  const char* key;
};
const PanelBinding kPanelBindings[] = {
    {"Gain Input Locked Controller", "Gain.Gain Input Locked"},
    {"Gain Input Locked Offset Controller", "Gain.Gain Input Locked Offset"},
    {"Gain Input Left Controller", "Gain.Gain Input Left"},
    {"Gain Input Right Controller", "Gain.Gain Input Right"},
    {"Gain Output Locked Controller", "Gain.Gain Output Locked"},
    {"Gain Output Locked Offset Controller", "Gain.Gain Output Locked Offset"},
    {"Gain Output Left Controller", "Gain.Gain Output Left"},
    {"Gain Output Right Controller", "Gain.Gain Output Right"},
    {"Input Lock Controller", "Gain.Input Lock"},
    {"Output Lock Controller", "Gain.Output Lock"},
    {"LUFS Scale Type Controller", "Meter.LUFS Scale Type"},
    {"Peak/RMS Scale Type Controller", "Meter.Peak/RMS Scale Type"},
    {"K-System Scale Type Controller", "Meter.K-System Scale Type"},
};

// A preferences store in memory; integers only.
class MemoryPreferences : public Util::ConfigFile {
 public:
  MemoryPreferences() : ConfigFile(String("com.tessaly.iopanel-test")) {}
  int GetInt(const String& key, int def) const override {
    auto it = ints.find(key.StdString());
    return it == ints.end() ? def : it->second;
  }
  bool SetInt(const String& key, int value) override {
    ints[key.StdString()] = value;
    return true;
  }
  float GetFloat(const String&, float def) const override { return def; }
  void SetFloat(const String&, float) override {}
  std::map<std::string, int> ints;
};

class PanelFixture : public widget_test::WidgetFixture {
 protected:
  PanelFixture() {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    useTestFonts();
    canvas->registerKeyValueObject("Gain", static_cast<Controller::KeyValueCoding*>(&gains.map));
    canvas->registerKeyValueObject("Meter", static_cast<Controller::KeyValueCoding*>(&meterParams.map));
  }
  ~PanelFixture() override {
    UI::setInlineEditor(UI::InlineEditor());
    delete panel;
    canvas->unregisterKeyValueObject("Meter");
    canvas->unregisterKeyValueObject("Gain");
  }

  struct Options {
    int channelConfig = DSP::kChannelConfigStereo;
    bool bindGains = true;
    bool bindMeters = true;
    bool layoutLoaded = true;
  };

  // Made and, as the main window's layout does, bound and brought up.
  UI::IOPanel* make(const Options& o) {
    panel = new UI::IOPanel(frame, root, String(""), [this]() { ++optionsOpened; }, &preferences, o.channelConfig);
    // Away from the frame's left edge, so that the left slider's thumb is inside it.
    panel->setBounds(20, 0, 119, 300);
    panel->changeDescription.connect([this](const String& t) { descriptions.push_back(t.StdString()); });
    panel->zoomChanged.connect([this]() { ++zoomChanges; });
    panel->midSideChanged.connect([this]() { ++midSideChanges; });
    panel->meterCommand.connect([this](unsigned int kind, unsigned int stream, unsigned int channel, bool flag) {
      commands.emplace_back(kind, stream, channel, flag);
    });
    if (o.bindGains)
      for (const PanelBinding& b : kPanelBindings) panel->setProperty<String>(String(b.property), String(b.key));
    if (o.bindMeters)
      for (UI::IOLevelMeter* m : {panel->getInputMeter(), panel->getOutputMeter()}) {
        for (const io_meter_test::Binding& b : io_meter_test::kBindings)
          m->setProperty<String>(String(b.property), String("Meter.") + String(b.key));
        m->OnLayoutLoaded();
      }
    if (o.layoutLoaded) panel->OnLayoutLoaded();
    return panel;
  }
  UI::IOPanel* make() { return make(Options()); }

  std::string readout(UI::IOPanel::SliderId s) const {
    UI::GlyphText* r = panel->getGainReadout(s);
    return r ? r->getText().StdString() : std::string("(none)");
  }
  std::vector<std::string> markTexts() const {
    std::vector<std::string> out;
    for (const auto& m : panel->getScaleMarks()) out.push_back(m->getText().StdString());
    return out;
  }
  // A point on a slider's thumb, in frame coordinates, inside the panel: the
  // left slider starts left of the panel and the right output slider ends
  // right of it, and the frame takes no point outside a window's parent.
  UI::Point thumbCentre(UI::IOPanel::SliderId s) const {
    UI::IOSlider* slider = panel->getSlider(s);
    slider->layoutChildren();
    const UI::Rect t = slider->getThumbRect();
    const UI::Rect inside = panel->getFrameRect();
    const UI::Point p = slider->localToFrame(UI::Point((t.left + t.right) / 2, (t.top + t.bottom) / 2));
    return UI::Point(std::max(inside.left + 2, std::min(p.x, inside.right - 2)), p.y);
  }

  GainParams gains;
  io_meter_test::MeterParams meterParams;
  MemoryPreferences preferences;
  UI::IOPanel* panel = nullptr;
  int optionsOpened = 0, zoomChanges = 0, midSideChanges = 0;
  std::vector<std::string> descriptions;
  std::vector<std::tuple<unsigned int, unsigned int, unsigned int, bool>> commands;
};

}  // namespace io_panel_test
