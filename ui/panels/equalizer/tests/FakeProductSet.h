#pragma once

// The product DSP set that the equalizer panel tests build their panels on:
// the shipped descriptions of "Global", "Equalizer", "Post Equalizer",
// "Dynamic EQ", "Spectrum" and "SpectrumState" (which holds "Musical Units",
// "Readout" and "Enable EQ Spectrum") with the real elements of the
// registry, plus the parameters that the panels keep with their modules
// (view state and zoom ranges; "Spectrum" forwards the snapshot meter's
// switches). The set's controller map is published as "controller" on the
// test canvas and the set itself as "dsp" ("dsp.Dynamic EQ.Processing
// Mode"); the suite window's stand-ins are here too: a history window that
// records its steps, the "Session.Update Global Dirty Flag" command and a
// pulse overlay timer.
//
// Options leave out one item at a time, for the panels' robustness tests.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/Path.h"
#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/Trackable.h"
#include "app-frame/CommandManager.h"
#include "controller/KeyValueCoding.h"
#include "dsp/blocks/IIRDesign.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/DSPRegistry.h"
#include "dsp/chain/DSPSetDescription.h"
#include "dsp/chain/MatchingEQController.h"
#include "dsp/chain/SuiteDSPSet.h"
#include "dsp/chain/TavroDSPSet.h"
#include "dsp/meters/Snapshot.h"
#include "dsp/meters/SpectrumMeter.h"
#include "dsp/modules/Exciter/ModelCache.h"
#include "tests/support/TestElementHost.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/Window.h"
#include "ui/widgets/controls/PulseOverlayTimer.h"
#if __has_include("ui/panels/history/HistoryWindow.h")
#include "ui/panels/history/HistoryWindow.h"
#define TAVRO_EQ_TESTS_HAVE_HISTORY_WINDOW 1
#endif

namespace eq_panel_test {

// What a set leaves out. Each switch removes one item the panels look up.
struct FakeProductOptions {
  // No "Spectrum" group at all: no spectrum meter, no snapshot meter, no
  // matching controller.
  bool spectrumGroup = true;
  // The group without its child "Spectrum" (the spectrum meter): the
  // snapshot meter stays, the matching controller goes.
  bool spectrumMeter = true;
  // "SpectrumState" without its bool "Enable EQ Spectrum".
  bool eqSpectrumSwitch = true;
  bool postEqualizer = true;
  // The module elements kept beside "Global", "SpectrumState" and the
  // "Spectrum" group; empty keeps the equalizer modules ("Equalizer",
  // "Post Equalizer", "Dynamic EQ"). {"*"} keeps every shipped element.
  std::vector<String> modules;
  // The suite's set (the vintage modules and the codec preview it makes
  // itself, the dynamics, exciter and vintage link maps, the crossover
  // constraints) in place of the product set.
  bool suite = false;
  // Parameters left out, as (element, parameter); the element "*" stands
  // for every element. Removes shipped and added parameters alike.
  std::vector<std::pair<String, String>> leftOut;
  // Elements left out of the set whatever the lists above say, and
  // children left out of their element, as (element, child).
  std::vector<String> elementsLeftOut;
  std::vector<std::pair<String, String>> childrenLeftOut;
  // Registers the stand-in dirty-flag command; off where the window under
  // test registers its own.
  bool dirtyFlagCommand = true;
  // Parameters added to an element as its own, for names that a caller
  // expects the element to answer while the shipped set keeps them
  // elsewhere. A name the element declares already is left as it is.
  struct AddedFloat {
    String element, id;
    float minimum, maximum, value;
  };
  struct AddedBool {
    String element, id;
    bool value;
  };
  std::vector<AddedFloat> addedFloats;
  std::vector<AddedBool> addedBools;

  FakeProductOptions& without(const char* element, const char* parameter) {
    leftOut.emplace_back(String(element), String(parameter));
    return *this;
  }
  FakeProductOptions& withoutElement(const char* element) {
    elementsLeftOut.emplace_back(element);
    return *this;
  }
  FakeProductOptions& withoutChild(const char* element, const char* child) {
    childrenLeftOut.emplace_back(String(element), String(child));
    return *this;
  }
  FakeProductOptions& withFloat(const char* element, const char* id, float minimum, float maximum, float value) {
    addedFloats.push_back({String(element), String(id), minimum, maximum, value});
    return *this;
  }
  FakeProductOptions& withBool(const char* element, const char* id, bool value) {
    addedBools.push_back({String(element), String(id), value});
    return *this;
  }
};

// The zoom parameters of the equalizer and dynamic EQ modules: (low, high)
// names, limits and defaults.
struct ZoomParameter {
  const char* low;
  const char* high;
  float minimum, maximum;
  float lowDefault, highDefault;
};

inline const std::vector<ZoomParameter>& zoomParameters() {
  static const std::vector<ZoomParameter> zoom = {
      {"Curve Magnitude Min", "Curve Magnitude Max", -30.0f, 15.0f, -9.0f, 5.4f},
      {"Spectrum Magnitude Min", "Spectrum Magnitude Max", -120.0f, 0.0f, -120.0f, 0.0f},
      {"Ruler Frequency Min", "Ruler Frequency Max", 20.0f, 20000.0f, 20.0f, 20000.0f},
      {"Phase Magnitude Min", "Phase Magnitude Max", -1440.0f, 1440.0f, -185.0f, 185.0f},
      {"Delay Magnitude Min", "Delay Magnitude Max", -15.0f, 15.0f, -5.0f, 5.0f}};
  return zoom;
}

namespace detail {

// One folder of this process for the snapshot meter's state files, removed
// at exit.
inline const Util::FolderPath& snapshotFolder() {
  struct Folder {
    std::string path;
    Folder() {
      char pattern[] = "/tmp/tavro-eq-panel-snapshots-XXXXXX";
      if (mkdtemp(pattern)) path = pattern;
    }
    ~Folder() {
      std::error_code ignored;
      if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder;
  static const Util::FolderPath path{String((folder.path + "/").c_str())};
  return path;
}

inline std::vector<DSP::ElementDescription> shippedDescriptions() {
  Util::ResourceManager& resources = Util::ResourceManager::GetInstance();
  if (!resources.IsLoaded()) resources.LoadArchive(Util::FolderPath("/nonexistent"));
  const auto r = resources.GetResource(String("DSP/DSPSet.xml"));
  return DSP::readDSPSetDescription(std::string(reinterpret_cast<const char*>(r.data), r.size).c_str());
}

inline bool declares(const DSP::ElementDescription& d, const String& id) {
  for (const DSP::ElementDescription::Child& c : d.Children)
    if (c.Params.count(id)) return true;
  return false;
}

// The child whose parameters the module exposes as its own: the one named
// like the module, else the one the main/aux equalizer is registered as.
inline DSP::ElementDescription::Child* mainChild(DSP::ElementDescription& d) {
  for (DSP::ElementDescription::Child& c : d.Children)
    if (c.Name == d.Name) return &c;
  for (DSP::ElementDescription::Child& c : d.Children)
    if (c.Name == String("Equalizer")) return &c;
  return d.Children.empty() ? nullptr : &d.Children.front();
}

inline void addOwn(DSP::ElementDescription& d, const DSP::ParamConfig& config, const String& id) {
  DSP::ElementDescription::Child* c = mainChild(d);
  if (c && !declares(d, id)) c->Params[id] = config;
}

inline void addOwnBool(DSP::ElementDescription& d, const char* id, bool value) {
  DSP::BoolParamConfig b;
  b.ID = String(id);
  b.Default = value;
  addOwn(d, b, b.ID);
}

inline void addOwnFloat(DSP::ElementDescription& d, const char* id, float minimum, float maximum, float value) {
  DSP::FloatParamConfig f;
  f.ID = String(id);
  f.Range = checked_value<value_range<float>>(value_range<float>(minimum, maximum));
  f.Default = value;
  addOwn(d, f, f.ID);
}


// Without the spectrum meter the group "Spectrum" keeps only its child
// "Snapshot".
inline void leaveOutSpectrumMeter(DSP::ElementDescription& d, const FakeProductOptions& options) {
  if (options.spectrumMeter) return;
  for (auto it = d.Children.begin(); it != d.Children.end(); ++it)
    if (it->Name == String("Spectrum")) {
      d.Children.erase(it);
      break;
    }
}

inline void leaveOut(std::vector<DSP::ElementDescription>& descriptions, const FakeProductOptions& options) {
  for (const auto& item : options.leftOut)
    for (DSP::ElementDescription& d : descriptions) {
      if (item.first != String("*") && item.first != d.Name) continue;
      for (DSP::ElementDescription::Child& c : d.Children) c.Params.erase(item.second);
    }
}

}  // namespace detail

// The descriptions that the fake set is built from.
inline std::vector<DSP::ElementDescription> fakeProductDescriptions(const FakeProductOptions& options) {
  std::vector<DSP::ElementDescription> kept;
  for (DSP::ElementDescription& d : detail::shippedDescriptions()) {
    const String& n = d.Name;
    bool module = false;
    if (options.modules.empty())
      module = n == String("Equalizer") || n == String("Dynamic EQ") || n == String("Post Equalizer");
    else
      for (const String& m : options.modules) module = module || m == String("*") || m == n;
    if (n == String("Post Equalizer") && !options.postEqualizer) module = false;
    if (n == String("Spectrum")) module = options.spectrumGroup;
    bool wanted = module || n == String("Global") || n == String("SpectrumState");
    for (const String& out : options.elementsLeftOut) wanted = wanted && out != n;
    if (!wanted) continue;
    for (const auto& out : options.childrenLeftOut) {
      if (out.first != n) continue;
      for (auto it = d.Children.begin(); it != d.Children.end(); ++it)
        if (it->Name == out.second) {
          d.Children.erase(it);
          break;
        }
    }
    for (const auto& f : options.addedFloats)
      if (f.element == n) detail::addOwnFloat(d, f.id.CStr(), f.minimum, f.maximum, f.value);
    for (const auto& b : options.addedBools)
      if (b.element == n) detail::addOwnBool(d, b.id.CStr(), b.value);
    if (n == String("Spectrum")) detail::leaveOutSpectrumMeter(d, options);
    kept.push_back(std::move(d));
  }
  FakeProductOptions leftOut = options;
  if (!options.eqSpectrumSwitch) leftOut.without("SpectrumState", "Enable EQ Spectrum");
  detail::leaveOut(kept, leftOut);
  return kept;
}

// The real product set over those descriptions, at 44.1 kHz stereo, with
// its controllers published as "controller" and itself as "dsp" on the
// canvas, and the command
// "Session.Update Global Dirty Flag" registered on the canvas's command
// manager. Destroy it before the canvas.
class FakeProductSet : public Trackable {
 public:
  static constexpr const char* kDirtyFlagCommand = "Session.Update Global Dirty Flag";

  explicit FakeProductSet(UI::Canvas* canvas, FakeProductOptions options = FakeProductOptions())
      : options_(std::move(options)), canvas_(canvas) {
    host_.Reserve(1u << 22);
    DSP::registerDSPConstructors(registry_, &host_, &iir_, &fir_, spectrum_, DSP::Shared::Exciter::DefaultExciterModelFolder().GetPathString(),
                                 std::make_shared<DSP::Shared::Exciter::ExciterMemoryCache>(), detail::snapshotFolder(),
                                 true);
    if (options_.suite)
      set_.reset(new DSP::DSPSet(&host_, registry_.get(), fakeProductDescriptions(options_), 4));
    else
      set_.reset(new DSP::TavroDSPSet(&host_, registry_.get(), fakeProductDescriptions(options_), 4));
    set_->SetAudioConfiguration(44100.0f, DSP::kChannelConfigStereo);
    publish();
    if (canvas_ && canvas_->getCommandManager() && options_.dirtyFlagCommand)
      canvas_->getCommandManager()->connectCommand(String(kDirtyFlagCommand), String("Update Global Dirty Flag"),
                                                   this, [this]() { return writeDirtyFlag(); });
  }
  ~FakeProductSet() {
    if (canvas_) {
      canvas_->unregisterKeyValueObject(String("controller"));
      canvas_->unregisterKeyValueObject(String("dsp"));
      if (canvas_->getCommandManager() && options_.dirtyFlagCommand)
        canvas_->getCommandManager()->unregisterCommand(String(kDirtyFlagCommand));
    }
    set_.reset();
  }
  FakeProductSet(const FakeProductSet&) = delete;
  FakeProductSet& operator=(const FakeProductSet&) = delete;

  DSP::TavroDSPSet& set() { return *set_; }
  // The suite's set, or null when the options ask for the product set.
  DSP::DSPSet* suiteSet() { return dynamic_cast<DSP::DSPSet*>(set_.get()); }
  const FakeProductOptions& options() const { return options_; }
  // The host that runs the set's processing blocks.
  TestSupport::TestElementHost& host() { return host_; }
  // "Global", "Equalizer", "Post Equalizer", "Dynamic EQ", "Spectrum",
  // "SpectrumState", or null.
  DSP::Element* element(const char* name) { return set_->GetElementPointer(String(name)); }
  DSP::CompositeElement* composite(const char* name) { return dynamic_cast<DSP::CompositeElement*>(element(name)); }
  // A child of the "Spectrum" group ("Spectrum", "Snapshot"), or null.
  DSP::Element* spectrumChild(const char* name) {
    DSP::CompositeElement* group = composite("Spectrum");
    if (!group) return nullptr;
    auto it = group->GetChildren().find(String(name));
    return it == group->GetChildren().end() ? nullptr : it->second.element.get();
  }
  DSP::Meter::SpectrumMeter::Spectrum* spectrumMeter() {
    return dynamic_cast<DSP::Meter::SpectrumMeter::Spectrum*>(spectrumChild("Spectrum"));
  }
  DSP::Meter::Snapshot::Snapshot* snapshotMeter() {
    return dynamic_cast<DSP::Meter::Snapshot::Snapshot*>(spectrumChild("Snapshot"));
  }
  // The set's one matching controller; null without the spectrum meter.
  Controller::MatchingEQController* matching() { return set_->matchingEQController.get(); }

  // A new audio configuration rebuilds the set's controllers: publish again.
  void setSampleRate(float rate) {
    set_->SetAudioConfiguration(rate, DSP::kChannelConfigStereo);
    publish();
  }
  void publish() {
    if (!canvas_) return;
    // Registering keeps an earlier object of the name: take it out first.
    canvas_->unregisterKeyValueObject(String("controller"));
    canvas_->registerKeyValueObject(String("controller"),
                                    static_cast<Controller::KeyValueCoding*>(set_->controllerMap.get()));
    canvas_->unregisterKeyValueObject(String("dsp"));
    canvas_->registerKeyValueObject(String("dsp"), static_cast<Controller::KeyValueCoding*>(set_.get()));
  }

  // How often the dirty-flag command ran, and the value it wrote last.
  int dirtyFlagWrites() const { return dirtyFlagWrites_; }
  float dirtyFlagValue() {
    DSP::Element* global = element("Global");
    return global ? global->GetFloatParamValue(DSP::kUIThread, String("Global Dirty Flag")) : 0.0f;
  }

 private:
  // A new value each time, as the suite writes a new random one.
  bool writeDirtyFlag() {
    DSP::Element* global = element("Global");
    Controller::FloatParam* flag = global ? global->GetFloatController(String("Global Dirty Flag")) : nullptr;
    if (!flag) return false;
    ++dirtyFlagWrites_;
    float next = std::fmod(flag->get() + 0.6180339f, 1.0f);
    if (next == flag->get()) next = 0.5f;
    flag->setInOneGesture(next);
    return true;
  }

  FakeProductOptions options_;
  UI::Canvas* canvas_;
  TestSupport::TestElementHost host_{String("Fake Product Host"), 4096};
  DSP::IIRDesignSet iir_;
  DSP::FirSet fir_;
  std::shared_ptr<DSP::Meter::SpectrumMeter::Spectrum> spectrum_;
  std::shared_ptr<DSP::DSPRegistry> registry_ = std::make_shared<DSP::DSPRegistry>();
  std::unique_ptr<DSP::TavroDSPSet> set_;
  int dirtyFlagWrites_ = 0;
};

#ifdef TAVRO_EQ_TESTS_HAVE_HISTORY_WINDOW
// Keeps the text of every step that a panel adds; a window without
// delegate or widgets.
class RecordingHistoryWindow : public UI::HistoryWindow {
 public:
  RecordingHistoryWindow() : UI::HistoryWindow(nullptr, nullptr, nullptr, nullptr) {}
  void addHistoryStep(const String& text) override { steps.push_back(text); }
  std::vector<String> steps;
};
#endif

// The pulse overlay timer that the suite window owns, parentless and never
// shown; delete it before the frame.
inline std::unique_ptr<UI::PulseOverlayTimer> makePulseOverlayTimer(UI::Frame* frame) {
  return std::unique_ptr<UI::PulseOverlayTimer>(new UI::PulseOverlayTimer(frame, nullptr, String("Pulse Overlay Timer")));
}

}  // namespace eq_panel_test
