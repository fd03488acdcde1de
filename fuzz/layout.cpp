// Layout files: the window tree, geometry and properties they apply, and the
// windows that use them. Every type the window factory knows (the plain,
// styled and product widgets, the views, meters and module panels' types) can
// be made by a "NewChild" of the fuzzed layout; the frame is then painted
// into memory, so that the numbers reach the widgets' layout and drawing.
//
// Windows that code makes and layouts then dress are there too, by name: an
// options dialog of two plain pages ("Dialog Option"), the vintage EQ's and
// tape's curves over their modules ("VintageEQCurve", "VintageTapeCurve"), the
// equalizer's curve over an 8-band equalizer with a deep narrow cut selected
// ("EQ Curve Main") and a gain-reduction trace fed by meter delegates
// ("Gain Reduction MultiTrace").
//
// With TAVRO_LAYOUT_SEEDS=FOLDER the program writes one seed per factory type
// into the folder (the type with every property it has, at its default) and
// exits: fuzz/corpus/layout/type-* are made that way.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/PropertyTypes.h"
#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/Path.h"
#include "controller/ParamMemory.h"
#include "dsp/meters/AudioStreamer.h"
#include "dsp/meters/MeterResultTransport.h"
#include "dsp/modules/CurveControllers.h"
#include "fuzz/FuzzSupport.h"
#include "ui/views/curves/tests/CurveScales.h"
#include "ui/cocoa/NativeView.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/LayoutFile.h"
#include "ui/core/Window.h"
#include "ui/core/WindowFactory.h"
#include "ui/graphics/Font.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/panels/dialogs/OptionBase.h"
#include "ui/panels/dialogs/OptionTabBase.h"
#include "ui/panels/dialogs/TavroOptionsTab.h"
#include "dsp/modules/TavroVintageEQ.h"
#include "dsp/modules/TavroVintageTape.h"
#include "ui/panels/equalizer/PanelWindowTypes.h"
#include "ui/panels/modules/ModuleWindowTypes.h"
#include "ui/panels/modules/VintageEQCurve.h"
#include "ui/panels/modules/VintageTapeCurve.h"
#include "ui/views/analysis/MultiTrace.h"
#include "ui/views/audio-canvas/DelayScale.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/audio-canvas/PhaseScale.h"
#include "ui/views/curves/EQCurve.h"
#include "ui/views/curves/EQShapeMenu.h"
#include "ui/views/curves/tests/EqualizerTestSupport.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/product/TavroRegistry.h"
#include "ui/widgets/saffron/SaffronRegistry.h"
#include "tests/support/FakeMeterDelegates.h"

namespace {

const int kWidth = 800, kHeight = 600;

class Probe : public UI::Window {
 public:
  Probe(UI::Frame* frame, UI::Window* parent, const String& name) : UI::Window(frame, parent, name) {
    addProperty<unsigned>("Alpha", "Color", 0u);
    addProperty<int>("Zeta", "Int", 0);
    addProperty<String>("Mid", "String", String(""));
  }
};

class OptionPage : public UI::Dialog::OptionTab::Base {
 public:
  OptionPage(UI::Frame* frame, UI::Window* parent, const String& name) : Base(frame, parent, name, 0, 0, 0, 0, 0, 0) {}
  void appendFocusChain(std::vector<UI::Window*>&) override {}
  UI::Dialog::OptionTab::ParamList getParams() override { return {}; }
};

class Options : public UI::Dialog::OptionBase {
 public:
  Options(UI::Frame* frame, UI::Window* parent, Util::ConfigFile* config)
      : OptionBase(frame, parent, config, Immediate) {}
  void createOptionTabs() override {
    addTab(new OptionPage(m_pFrame, this, String("General")), 0, checked_value<UI::Size>());
    addTab(new OptionPage(m_pFrame, this, String("Spectrum")), 1, checked_value<UI::Size>());
  }
  UI::PushButton* createButton(UI::Frame* frame, UI::Window* parent, const String& name,
                               const String& caption) override {
    return new UI::TavroPushButton(frame, parent, name, caption, UI::ButtonOptionNone);
  }
  UI::Tab* createTabHeader(UI::Frame* frame, UI::Window* parent, const String& name, const String& caption) override {
    return new UI::TavroOptionsTab(frame, parent, name, caption);
  }
  String getVersionText(bool) override { return String("Version"); }
};

class ShapeGroups : public UI::EQShapeMenuDelegate {
 public:
  std::vector<Entry> getShapeGroups() override { return {{String("Bell"), 0}, {String("Shelf"), 1}}; }
  std::vector<Entry> getShapes(unsigned) override { return {}; }
};

// The equalizer's curve over its own 8-band equalizer: a shelf, a boost and a
// -30 dB cut of Q 40 whose node is selected, so that the selected band's
// curve, its fill and its Q handles are drawn with the layout's numbers.
struct EqualizerCurve {
  EqualizerCurve() : freq("Freq", false), mag("Mag"), phase("Phase"), delay("Delay"), musicalUnits(false) {
    curve_test::SetCurveScales(freq, mag);
    for (UI::LaneValueScale* s : {static_cast<UI::LaneValueScale*>(&phase), static_cast<UI::LaneValueScale*>(&delay)})
      s->laneCount = 1;
    phase.setRange(value_range<float>(-180.0f, 180.0f), true, false);
    delay.setRange(value_range<float>(-2.0f, 10.0f), true, false);
    eq.setBand(0, 1, 90.0f, 5.0f, 0.8f);
    eq.setBand(2, 0, 1000.0f, -30.0f, 40.0f);
    eq.setBand(5, 0, 6000.0f, 9.0f, 2.0f);
    controller.reset(new Controller::EqualizerFilterCurveController(&eq.module, &musicalUnits, &eq.root, 0));
  }
  UI::EQCurve* make(UI::Frame* frame, UI::Window* parent) {
    UI::EQCurveOptions::AssetOptions assets;
    assets.nodeImage = String("UI/png/Panel/Equalizer/node_assets/Band_%1/node_default.png");
    assets.selectedNodeImage = String("UI/png/Panel/Equalizer/node_assets/Band_%1/node_selected.png");
    assets.bandColorName = String("Band%1EQColor");
    auto* curve = new UI::EQCurve(frame, parent, String("EQ Curve Main"), controller.get(), nullptr, &shapes,
                                  UI::EQCurveOptions::CurveScales{&freq, &mag, &delay, &phase},
                                  UI::EQCurveOptions::DrawOptions().setDrawAllBandCurves(), assets);
    curve->setBounds(0, 0, 640, 300);
    curve->setSampleRate(48000.0f);
    curve->setAllExtraCurves(true);
    curve->setSelectedPoint(curve->findPointIndexForBand(2), true);
    return curve;
  }
  UI::FreqScale freq;
  UI::MagScale mag;
  UI::PhaseScale phase;
  UI::DelayScale delay;
  Controller::BoolParamMemory musicalUnits;
  curve_test::Equalizer eq;
  std::unique_ptr<Controller::EqualizerFilterCurveController> controller;
  ShapeGroups shapes;
};

// A gain-reduction trace over its meter delegates, given a second of gain
// values and of the waveform's min/max blocks each time it is made.
struct GainReductionTrace {
  typedef DSP::Meter::AudioStreamer::MinMaxResult MinMax;
  UI::MultiTrace* make(UI::Frame* frame, UI::Window* parent) {
    auto* trace = new UI::MultiTrace(frame, parent, String("Gain Reduction MultiTrace"), &element, traces.get(),
                                     minMax.get(), true);
    trace->setBounds(0, 300, 640, 200);
    std::vector<MinMax> blocks(48000 / 256);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      const float a = 0.8f * std::fabs(std::sin(static_cast<float>(i) * 0.05f));
      blocks[i].frameCount = 256;
      blocks[i].minimums = {-a, -a};
      blocks[i].maximums = {a, a};
    }
    minMax.deliver(blocks);
    std::vector<DSP::Meter::TraceResult> gains(48000 / 512);
    for (std::size_t i = 0; i < gains.size(); ++i) {
      gains[i].count = 512;
      gains[i].value = std::pow(10.0f, -0.6f * std::fabs(std::sin(static_cast<float>(i) * 0.1f)));
    }
    traces.deliver(gains);
    return trace;
  }
  TestSupport::TestElementHost elementHost{String("Trace Host"), 512};
  TestSupport::FakeMeterElement element{&elementHost, "Gain Reduction", 48000.0f};
  TestSupport::FakeMeterDelegate<DSP::Meter::TraceResult> traces{"Gain Reduction Stream", 48000.0f};
  TestSupport::FakeMeterDelegate<MinMax> minMax{"Min Max Stream", 48000.0f};
};

UI::FontDescription font(float size) {
  UI::FontDescription d;
  d.fontFile = Util::FilePath(String("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  d.faceName = "DejaVu Sans";
  d.size = size;
  d.antialias = 1;
  return d;
}

struct Host {
  Host()
      : canvas("LayoutFuzz", 1, 1, String(""), String("UI/Layout")),
        frame(&canvas, UI::Point(0, 0), UI::Rect(0, kWidth - 1, 0, kHeight - 1)),
        context("LayoutFuzz Paint") {
    canvas.setKeyWindowTracking(false);
    for (unsigned i = 0; i < 6; ++i) canvas.createFont(i, font(i == 3 ? 12.0f : 10.0f));
    canvas.setPalette(new UI::TavroPalette());
    UI::WindowFactory& factory = *canvas.getWindowFactory();
    factory.registerType<Probe>("Probe");
    UI::registerSaffronWindowTypes(factory);
    UI::registerSimpleWindowTypes(factory);
    UI::registerTavroWindowTypes(factory);
    UI::registerModuleWindowTypes(&factory);
    UI::Panel::registerEqualizerPanelWindowTypes(factory);
    context.setSize(UI::Size(kWidth, kHeight), 1.0f);
    context.setOrigin(UI::Point(0, 0));
    context.setClip(UI::Rect(0, kWidth - 1, 0, kHeight - 1));
    frame.attachNativeView(&view, &context);
    frame.setDrawEnabled(true);
  }
  ~Host() { frame.attachNativeView(nullptr, nullptr); }
  UI::Canvas canvas;
  UI::Frame frame;
  UI::Native::NativeView view{nullptr};
  UI::MemoryDrawContext context;
  Util::ConfigFile options{String("com.tessaly.layout-fuzz")};
  DSP::TavroVintageEQ vintageEQ{nullptr, String("Vintage EQ"), 44100.0f, DSP::kChannelConfigStereo};
  DSP::TavroVintageTape vintageTape{nullptr, String("Vintage Tape"), 44100.0f, DSP::kChannelConfigStereo};
  EqualizerCurve equalizerCurve;
  GainReductionTrace gainReductionTrace;
};

// Preferences and caches of the canvas stay in the fuzz run's own folder.
void useScratchHome() { setenv("HOME", FuzzSupport::ScratchFolder::Get().Path().c_str(), 1); }

std::string escaped(const String& text) {
  std::string out;
  for (char c : text.StdString()) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// One layout per factory type: a window of the type under the root, with
// every property it has at its default.
void writeSeeds(Host& host, const std::string& folder) {
  Util::PropertySerializer& serializer = host.canvas.getPropertySerializer();
  for (const auto& entry : host.canvas.getWindowFactory()->getTypeNames()) {
    std::unique_ptr<UI::Window> root(new UI::Window(&host.frame, nullptr, "Root"));
    UI::Window* window = host.canvas.getWindowFactory()->create(entry.first, &host.frame, root.get(), "W");
    if (!window) continue;
    std::string text = "<?xml version=\"1.0\" standalone=\"yes\" ?>\n<TsCanvasLayout-1>\n<NewChild Name=\"W\" Type=\"" +
                       escaped(entry.first) + "\" X=\"10\" Y=\"10\" Width=\"120\" Height=\"60\">\n";
    for (const auto& property : window->getProperties()) {
      String name, type, value;
      serializer.serializeProperty(property, name, type, value);
      if (name.IsEmpty() || type.IsEmpty()) continue;
      text += "<Property Name=\"" + escaped(name) + "\" Type=\"" + escaped(type) + "\" Value=\"" + escaped(value) +
              "\"/>\n";
    }
    text += "</NewChild>\n</TsCanvasLayout-1>\n";
    std::string file;
    for (char c : entry.first.StdString()) file += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    if (std::FILE* f = std::fopen((folder + "/type-" + file).c_str(), "wb")) {
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
  }
}

Host& host() {
  static Host* made = [] {
    useScratchHome();
    Util::ResourceManager& resources = Util::ResourceManager::GetInstance();
    if (!resources.IsLoaded()) resources.LoadArchive(Util::FolderPath("/nonexistent"));
    return new Host;
  }();
  return *made;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("TAVRO_LAYOUT_SEEDS")) {
    writeSeeds(host(), folder);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Host& h = host();
  const std::string path = FuzzSupport::ScratchFolder::Get().Write("fuzz.layout", data, size);
  // A fresh tree each time: a root with two named children.
  std::unique_ptr<Probe> root(new Probe(&h.frame, nullptr, "Root"));
  root->setBounds(0, 0, kWidth, kHeight);
  new Probe(&h.frame, new Probe(&h.frame, root.get(), "A"), "A1");
  new Probe(&h.frame, root.get(), "B");
  // The windows made in code only for the layouts that name them: the
  // options dialog loads a layout of its own.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto names = [&text](const char* name) { return text.find(name) != std::string::npos; };
  if (names("Dialog Option")) (new Options(&h.frame, root.get(), &h.options))->init();
  if (names("VintageEQCurve"))
    (new UI::VintageEQCurve(&h.frame, root.get(), String("VintageEQCurve"), &h.vintageEQ))->setBounds(0, 0, 640, 300);
  if (names("VintageTapeCurve"))
    (new UI::VintageTapeCurve(&h.frame, root.get(), String("VintageTapeCurve"), &h.vintageTape))
        ->setBounds(0, 0, 640, 300);
  if (names("EQ Curve Main")) h.equalizerCurve.make(&h.frame, root.get());
  if (names("Gain Reduction MultiTrace")) h.gainReductionTrace.make(&h.frame, root.get());
  UI::LayoutFile::loadLayoutFileAndNotify(String(path), &h.frame, root.get());
  h.frame.invalidateRect(UI::Rect(0, kWidth - 1, 0, kHeight - 1), false);
  h.frame.paint(true);
  return 0;
}
