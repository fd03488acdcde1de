#pragma once

// One Equalizer panel opened as the suite window opens it: the product set,
// the panel controller, the panel, its layout file loaded into it and
// OnLayoutLoaded run; on a frame large enough for the whole panel, with a
// stepped animator clock. Layout variants are the real file with one window
// taken out.
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <tinyxml.h>
#include <unistd.h>

#include "TsBase/Util/ConfigFile.h"
#include "ui/panels/equalizer/tests/MemoryPreferences.h"
#include "TsBase/Util/ResourceManager.h"
#include "ui/cocoa/NativeView.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/LayoutFile.h"
#include "ui/core/WindowAnimator.h"
#include "ui/core/WindowFactory.h"
#include "ui/panels/equalizer/EqualizerController.h"
#include "ui/panels/equalizer/EqualizerPanel.h"
#include "ui/panels/equalizer/tests/FakeProductSet.h"
#include "ui/widgets/product/TavroRegistry.h"
#include "ui/widgets/saffron/SaffronRegistry.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace eq_panel_test {

// The resource path of a panel's layout ("Equalizer" or "Post Equalizer").
inline std::string layoutResource(const char* element) {
  return std::string("UI/Layout/") + element + " Panel.layout";
}

inline std::string layoutText(const char* element) {
  Util::ResourceManager& resources = Util::ResourceManager::GetInstance();
  if (!resources.IsLoaded()) resources.LoadArchive(Util::FolderPath("/nonexistent"));
  const auto r = resources.GetResource(String(layoutResource(element).c_str()));
  return r.data ? std::string(reinterpret_cast<const char*>(r.data), r.size) : std::string();
}

// The names of every window element of the layout, as paths "A/B/C".
inline void collectWindowPaths(const TiXmlElement* parent, const std::string& prefix, std::vector<std::string>& out) {
  for (const TiXmlElement* e = parent->FirstChildElement(); e; e = e->NextSiblingElement()) {
    const std::string tag = e->Value();
    if (tag != "Child" && tag != "NewChild") continue;
    const char* name = e->Attribute("Name");
    if (!name) continue;
    const std::string path = prefix.empty() ? name : prefix + "/" + name;
    out.push_back(path);
    collectWindowPaths(e, path, out);
  }
}

inline std::vector<std::string> layoutWindowPaths(const std::string& text) {
  TiXmlDocument doc;
  doc.Parse(text.c_str());
  std::vector<std::string> paths;
  if (doc.RootElement()) collectWindowPaths(doc.RootElement(), std::string(), paths);
  return paths;
}

// Whether the name leads the rest of a path ("A/B": names may hold a slash
// themselves, as "Mid/Side Mode Selection" does); the rest after it.
inline bool leadsPath(const std::string& name, const std::string& path, std::string& rest) {
  if (path.compare(0, name.size(), name) != 0) return false;
  if (path.size() == name.size()) {
    rest.clear();
    return true;
  }
  if (path[name.size()] != '/') return false;
  rest = path.substr(name.size() + 1);
  return true;
}

// The layout with the window at the path (and what it holds) taken out.
inline std::string layoutWithout(const std::string& text, const std::string& path) {
  TiXmlDocument doc;
  doc.Parse(text.c_str());
  TiXmlElement* parent = doc.RootElement();
  std::string remaining = path;
  while (parent && !remaining.empty()) {
    TiXmlElement* found = nullptr;
    std::string rest;
    for (TiXmlElement* e = parent->FirstChildElement(); e; e = e->NextSiblingElement()) {
      std::string after;
      const char* name = e->Attribute("Name");
      if (name && leadsPath(name, remaining, after) && (!found || after.size() < rest.size())) {
        found = e;
        rest = after;
      }
    }
    if (!found) break;
    if (rest.empty()) {
      parent->RemoveChild(found);
      break;
    }
    parent = found;
    remaining = rest;
  }
  TiXmlPrinter printer;
  doc.Accept(&printer);
  return printer.CStr();
}

class EqualizerPanelHarness {
 public:
  static constexpr int kFrameWidth = 1200, kFrameHeight = 500;

  explicit EqualizerPanelHarness(FakeProductOptions options = FakeProductOptions(), const char* elementName = "Equalizer")
      : canvas(new UI::Canvas("Equalizer Panel Test", 1, 1, "", "UI/Layout")),
        frame(new UI::Frame(canvas.get(), UI::Point(0, 0), UI::Rect(0, kFrameWidth - 1, 0, kFrameHeight - 1))),
        element(elementName) {
    canvas->setKeyWindowTracking(false);
    frame->attachNativeView(&view, nullptr);
    widget_test::createTestFonts(*canvas);
    UI::registerSimpleWindowTypes(*canvas->getWindowFactory());
    UI::registerSaffronWindowTypes(*canvas->getWindowFactory());
    UI::registerTavroWindowTypes(*canvas->getWindowFactory());
    root = new UI::Window(frame, nullptr, "Root");
    root->setBounds(0, 0, kFrameWidth, kFrameHeight);
    product.reset(new FakeProductSet(canvas.get(), std::move(options)));
    pulse = makePulseOverlayTimer(frame);
    clock.reset(new UI::SteppedAnimatorClock(*frame->getAnimator(), 1000));
  }

  ~EqualizerPanelHarness() {
    close();
    clock.reset();
    pulse.reset();
    delete root;
    product.reset();
    frame->attachNativeView(nullptr, nullptr);
    delete frame;
    canvas.reset();
  }
  EqualizerPanelHarness(const EqualizerPanelHarness&) = delete;
  EqualizerPanelHarness& operator=(const EqualizerPanelHarness&) = delete;

  // The panel built and bound with the real layout, or with the given text
  // (loaded from a file, as a layout from disk); false when the layout did
  // not load (the panel is still there).
  bool open(const std::string& text = std::string()) {
    close();
    const String name(element);
    controller.reset(new UI::Panel::EqualizerController(&product->set(), name,
                                                        String(name == String("Equalizer") ? "EQ" : "POST EQ")));
    panel = new UI::Panel::Equalizer(frame, root, &product->set(), controller.get(), &history, pulse.get(),
                                     &preferences, name == String("Equalizer") ? 0u : 1u, product->matching());
    panel->setBounds(0, 0, kFrameWidth, kFrameHeight);
    if (text.empty())
      return UI::LayoutFile::loadLayout(Util::FolderPath(), String(layoutResource(element).c_str()), frame, panel);
    char pattern[] = "/tmp/tavro-eq-layout-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) return false;
    ::close(fd);
    std::ofstream(pattern) << text;
    const bool loaded = UI::LayoutFile::loadLayoutFileAndNotify(String(pattern), frame, panel);
    std::remove(pattern);
    return loaded;
  }

  void close() {
    delete panel;
    panel = nullptr;
    controller.reset();
  }

  // The panel's element and its parameters by name (null when missing).
  DSP::Element* eq() { return product->element(element); }
  Controller::EnumParam* enumParam(const char* name) { return eq() ? eq()->GetEnumController(String(name)) : nullptr; }
  Controller::BoolParam* boolParam(const char* name) { return eq() ? eq()->GetBoolController(String(name)) : nullptr; }
  Controller::FloatParam* floatParam(const char* name) {
    return eq() ? eq()->GetFloatController(String(name)) : nullptr;
  }

  // A window below the panel by its path of names ("A/B/C"), or null.
  UI::Window* window(const std::string& path) const {
    UI::Window* w = panel;
    std::string remaining = path;
    while (w && !remaining.empty()) {
      UI::Window* found = nullptr;
      std::string rest;
      for (UI::Window* child : w->getChildren()) {
        std::string after;
        if (leadsPath(child->getName().StdString(), remaining, after) && (!found || after.size() < rest.size())) {
          found = child;
          rest = after;
        }
      }
      w = found;
      remaining = rest;
    }
    return w;
  }

  // A left click at the window's centre through the frame's dispatch.
  bool click(UI::Window* w, unsigned flags = 0) {
    if (!w) return false;
    const UI::Rect r = w->getFrameRect();
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    frame->handleMouseEvent(UI::MouseLeftDown, UI::Point(x, y), flags | UI::EventFlagButton, 0);
    return frame->handleMouseEvent(UI::MouseLeftUp, UI::Point(x, y), flags, 0);
  }

  std::unique_ptr<UI::Canvas> canvas;
  UI::Frame* frame;
  UI::Window* root = nullptr;
  UI::Native::NativeView view{nullptr};
  const char* element;
  std::unique_ptr<FakeProductSet> product;
  RecordingHistoryWindow history;
  std::unique_ptr<UI::PulseOverlayTimer> pulse;
  MemoryPreferences preferences;
  std::unique_ptr<UI::SteppedAnimatorClock> clock;
  std::unique_ptr<UI::Panel::EqualizerController> controller;
  UI::Panel::Equalizer* panel = nullptr;
};

}  // namespace eq_panel_test
