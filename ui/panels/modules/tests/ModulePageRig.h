#pragma once

// One module page opened as the suite window opens it: the suite set over
// every shipped element, the main window's stand-ins (a history window that
// records its steps, the pulse overlay timer, an in-memory preferences store,
// the dirty-flag command), the page constructed, its layout
// "UI/Layout/<name>.layout" loaded (or a variant of it) with OnLayoutLoaded
// run, and drawn. Helpers run one processing block of the set and read a
// parameter's processing-side value, and list the page's windows with their
// types.
//
//   class DitherPanelTest : public module_page_test::ModulePageRig {};
//   TEST_F(DitherPanelTest, ...) {
//     auto* page = makePanel<UI::Panel::Dither>(12);   // (frame, root, set, history, pulse, prefs, 12)
//     ASSERT_TRUE(loadLayout("Dither Panel"));
//     draw();
//     ...
//     runBlock("Dither");
//     EXPECT_EQ(DSP::ParamValue(2u), *processingValue("Dither", "Noise Shaping"));
//   }
#include <cxxabi.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include <tinyxml.h>

#include "TsBase/Util/ResourceManager.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/TavroElementChainManager.h"
#include "ui/core/LayoutFile.h"
#include "ui/core/WindowAnimator.h"
#include "ui/core/WindowFactory.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/equalizer/tests/EqualizerPanelHarness.h"
#include "ui/panels/equalizer/tests/FakeProductSet.h"
#include "ui/panels/equalizer/tests/MemoryPreferences.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/product/TavroRegistry.h"
#include "ui/widgets/saffron/SaffronRegistry.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace module_page_test {

using eq_panel_test::FakeProductOptions;
using eq_panel_test::FakeProductSet;
using eq_panel_test::MemoryPreferences;
using eq_panel_test::RecordingHistoryWindow;

// The options of the suite set over every shipped element.
inline FakeProductOptions suiteOptions() {
  FakeProductOptions o;
  o.modules = {String("*")};
  o.suite = true;
  return o;
}

// "UI/Layout/<name>.layout" and its text (empty when the resource is missing).
inline std::string layoutResource(const std::string& name) { return "UI/Layout/" + name + ".layout"; }

inline std::string layoutText(const std::string& name) {
  Util::ResourceManager& resources = Util::ResourceManager::GetInstance();
  if (!resources.IsLoaded()) resources.LoadArchive(Util::FolderPath("/nonexistent"));
  const auto r = resources.GetResource(String(layoutResource(name).c_str()));
  return r.data ? std::string(reinterpret_cast<const char*>(r.data), r.size) : std::string();
}

// Every window of a layout text as a path of names "A/B/C", in file order.
inline std::vector<std::string> layoutWindowPaths(const std::string& text) {
  return eq_panel_test::layoutWindowPaths(text);
}

// The layout text with the window at the path (and what it holds) taken out.
inline std::string layoutWithout(const std::string& text, const std::string& path) {
  return eq_panel_test::layoutWithout(text, path);
}

// One key path that a layout binds: the window's path, the property's name
// and the key path ("dsp.Maximizer.Mode", "controller.Dynamics-Linked.X").
struct LayoutBinding {
  std::string window;
  std::string property;
  std::string keyPath;
};

namespace detail {

inline void collectBindings(const TiXmlElement* parent, const std::string& prefix, std::vector<LayoutBinding>& out) {
  for (const TiXmlElement* e = parent->FirstChildElement(); e; e = e->NextSiblingElement()) {
    const std::string tag = e->Value();
    if (tag == "Property") {
      const char* type = e->Attribute("Type");
      const char* name = e->Attribute("Name");
      const char* value = e->Attribute("Value");
      if (type && name && value && std::string(type) == "KeyPath") out.push_back({prefix, name, value});
      continue;
    }
    if (tag != "Child" && tag != "NewChild") continue;
    const char* name = e->Attribute("Name");
    if (!name) continue;
    collectBindings(e, prefix.empty() ? name : prefix + "/" + name, out);
  }
}

inline std::string demangle(const char* mangled) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && text ? std::string(text.get()) : std::string(mangled);
}

}  // namespace detail

// Every "KeyPath" property of a layout text, in file order; a property of
// the layout's root has the window path "".
inline std::vector<LayoutBinding> layoutBindings(const std::string& text) {
  TiXmlDocument doc;
  doc.Parse(text.c_str());
  std::vector<LayoutBinding> out;
  if (doc.RootElement()) detail::collectBindings(doc.RootElement(), std::string(), out);
  return out;
}

// A window's dynamic type, demangled ("UI::ThresholdGroup").
inline std::string typeName(const UI::Window& window) { return detail::demangle(typeid(window).name()); }

// The fixture: a canvas with the test fonts, the product palette and every
// layout type the module layouts use, on a frame large enough for a page
// (kWidth x kHeight), with a stepped animator clock. The set is built on
// first use (or by useOptions); the page with makePage/makePanel. The page
// goes before the set, the set before the canvas.
class ModulePageRig : public widget_test::WidgetFixture {
 protected:
  static constexpr int kWidth = 1200, kHeight = 600;

  ModulePageRig() {
    useTestFonts();
    canvas->setPalette(new UI::TavroPalette());
    UI::WindowFactory& factory = *canvas->getWindowFactory();
    // The main window's set-up: the simple registries (widgets, analysis,
    // multiband and module types, installed at load), then the product's.
    UI::registerSimpleWindowTypes(factory);
    UI::registerSaffronWindowTypes(factory);
    UI::registerTavroWindowTypes(factory);
    frame->setRect(UI::Rect(0, kWidth - 1, 0, kHeight - 1));
    root->setBounds(0, 0, kWidth, kHeight);
    pulse = eq_panel_test::makePulseOverlayTimer(frame);
    clock.reset(new UI::SteppedAnimatorClock(*frame->getAnimator(), 1000));
    UI::Panel::clearBindingFailures();
  }
  ~ModulePageRig() override {
    closePage();
    clock.reset();
    pulse.reset();
    product_.reset();
    UI::Panel::clearBindingFailures();
  }

  // ---- The set ----------------------------------------------------------------
  // Rebuilds the set with these options (the page, if any, is closed first).
  // Start from suiteOptions() and leave out what the case needs. Options
  // act on the shipped description only: the suite's set makes the vintage
  // modules and "Codec Preview" itself, so leaving one of those out takes
  // the plain set (options without suite).
  void useOptions(FakeProductOptions options) {
    closePage();
    product_.reset();
    product_.reset(new FakeProductSet(canvas.get(), std::move(options)));
  }
  FakeProductSet& product() {
    if (!product_) useOptions(suiteOptions());
    return *product_;
  }
  DSP::TavroDSPSet* set() { return &product().set(); }
  // A top-level element, or a child by path of names "Maximizer/MinMax";
  // null when missing.
  DSP::Element* element(const std::string& path) {
    size_t slash = path.find('/');
    DSP::Element* e = product().element(path.substr(0, slash).c_str());
    while (e && slash != std::string::npos) {
      const size_t next = path.find('/', slash + 1);
      const String child(path.substr(slash + 1, next == std::string::npos ? std::string::npos : next - slash - 1).c_str());
      auto* composite = dynamic_cast<DSP::CompositeElement*>(e);
      if (!composite) return nullptr;
      auto it = composite->GetChildren().find(child);
      e = it == composite->GetChildren().end() ? nullptr : it->second.element.get();
      slash = next;
    }
    return e;
  }

  // ---- The page -----------------------------------------------------------------
  // Constructs Page(frame, root, args...), sized to the rig's frame; the rig
  // owns it (a page made before is deleted first).
  template <class Page, class... Args>
  Page* makePage(Args&&... args) {
    closePage();
    product();
    Page* made = new Page(frame, root, std::forward<Args>(args)...);
    page_ = made;
    page_->setBounds(0, 0, kWidth, kHeight);
    return made;
  }
  // A module panel made as the main window makes it:
  // Page(frame, root, set, history, pulse timer, preferences, panel index).
  template <class Page>
  Page* makePanel(unsigned panelIndex) {
    product();
    return makePage<Page>(static_cast<DSP::AutoDSPSet*>(set()), static_cast<UI::HistoryWindow*>(&history),
                          pulse.get(), static_cast<Util::ConfigFile*>(&preferences), panelIndex);
  }
  UI::Window* page() const { return page_; }
  void closePage() {
    delete page_;
    page_ = nullptr;
  }

  // Loads "UI/Layout/<name>.layout" into the page, then OnLayoutLoaded;
  // false when the layout did not load.
  bool loadLayout(const std::string& name) {
    if (!page_) return false;
    return UI::LayoutFile::loadLayout(Util::FolderPath(), String(layoutResource(name).c_str()), frame, page_);
  }
  // The text as the page's layout, read from a file of this process (ctest
  // runs cases side by side), then OnLayoutLoaded.
  bool loadLayoutText(const std::string& text) {
    if (!page_) return false;
    const std::string path = ::testing::TempDir() + "module-page-" + std::to_string(::getpid()) + ".layout";
    std::ofstream(path) << text;
    const bool loaded = UI::LayoutFile::loadLayoutFileAndNotify(String(path.c_str()), frame, page_);
    std::remove(path.c_str());
    return loaded;
  }
  // The named layout with the window at the path taken out.
  bool loadLayoutWithout(const std::string& name, const std::string& windowPath) {
    return loadLayoutText(layoutWithout(layoutText(name), windowPath));
  }

  // The page drawn alone into pixels (through its own draw, children and
  // all).
  golden::Pixels draw(unsigned background = 0xFF202020u) { return widget_test::renderAlone(page_, background); }

  // A window below the page by its path of names ("A/B/C"; names may hold a
  // slash themselves), or null.
  UI::Window* window(const std::string& path) const {
    UI::Window* w = page_;
    std::string remaining = path;
    while (w && !remaining.empty()) {
      UI::Window* found = nullptr;
      std::string rest;
      for (UI::Window* child : w->getChildren()) {
        std::string after;
        if (eq_panel_test::leadsPath(child->getName().StdString(), remaining, after) &&
            (!found || after.size() < rest.size())) {
          found = child;
          rest = after;
        }
      }
      w = found;
      remaining = rest;
    }
    return w;
  }
  template <class W>
  W* windowAs(const std::string& path) const {
    return dynamic_cast<W*>(window(path));
  }

  // Every window below the page, depth first in child order, as
  // (path, dynamic type).
  std::vector<std::pair<std::string, std::string>> pageWindows() const {
    std::vector<std::pair<std::string, std::string>> out;
    if (page_) listWindows(page_, std::string(), out);
    return out;
  }

  // ---- Processing ---------------------------------------------------------------
  // One block of the set's signal path (input gain, the chain, output gain,
  // dither) on a quiet 440 Hz tone, then the set's idle step. An element of
  // the set that the chain does not hold (pooled or the codec preview) is
  // processed too when named.
  void runBlock(const char* alsoElement = nullptr, unsigned frames = 256) {
    FakeProductSet& p = product();
    std::vector<float> left(frames), right(frames);
    for (unsigned i = 0; i < frames; ++i, phase_ += 2.0 * M_PI * 440.0 / 44100.0)
      left[i] = right[i] = 0.125f * static_cast<float>(std::sin(phase_));
    float* channels[2] = {left.data(), right.data()};
    for (const char* name : {"Gain Input", "ElementChain", "Gain Output", "Dither"})
      if (DSP::Element* e = p.element(name)) p.host().ProcessBlock(*e, frames, channels);
    if (alsoElement) {
      const auto chain = p.set().GetChainManager();
      DSP::Element* e = p.element(alsoElement);
      if (e && !(chain && chain->HasNode(DSP::kUIThread, String(alsoElement))) && String(alsoElement) != String("Dither"))
        p.host().ProcessBlock(*e, frames, channels);
    }
    p.set().Idle();
  }

  // A parameter's value on the processing side, of the element at the path
  // ("Maximizer", "Maximizer/Maximizer"); none when the element or the
  // parameter is missing.
  std::optional<DSP::ParamValue> processingValue(const std::string& elementPath, const char* parameter) {
    DSP::Element* e = element(elementPath);
    if (!e || !e->GetParamMap().count(String(parameter))) return std::nullopt;
    return e->GetParamValue(DSP::kDSPThread, String(parameter));
  }
  // The same for a layout key path "dsp.<element>.<parameter>" (the element
  // named by the longest leading run of names that the set has).
  std::optional<DSP::ParamValue> processingValueForKeyPath(const std::string& keyPath) {
    const std::string prefix = "dsp.";
    if (keyPath.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const std::string rest = keyPath.substr(prefix.size());
    for (size_t dot = rest.rfind('.'); dot != std::string::npos && dot > 0; dot = rest.rfind('.', dot - 1)) {
      std::string path = rest.substr(0, dot);
      for (char& c : path)
        if (c == '.') c = '/';
      if (element(path)) return processingValue(path, rest.substr(dot + 1).c_str());
    }
    return std::nullopt;
  }

  // ---- Stand-ins of the main window -------------------------------------------------
  RecordingHistoryWindow history;
  std::unique_ptr<UI::PulseOverlayTimer> pulse;
  MemoryPreferences preferences{"com.tessaly.module-page-test"};
  std::unique_ptr<UI::SteppedAnimatorClock> clock;

 private:
  static void listWindows(const UI::Window* parent, const std::string& prefix,
                          std::vector<std::pair<std::string, std::string>>& out) {
    for (UI::Window* child : parent->getChildren()) {
      const std::string path = prefix.empty() ? child->getName().StdString() : prefix + "/" + child->getName().StdString();
      out.emplace_back(path, typeName(*child));
      listWindows(child, path, out);
    }
  }

  std::unique_ptr<FakeProductSet> product_;
  UI::Window* page_ = nullptr;
  double phase_ = 0.0;
};

}  // namespace module_page_test
