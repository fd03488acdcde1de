#pragma once

// A canvas ready for the Dynamic EQ panel: the product palette, the layout
// types the panel's layout file creates, test fonts, the resources (the
// layout file itself), the product set's recording history window, and the
// layout loaded from the resources or from a variant of its text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TsBase/Util/Path.h"
#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "ui/core/LayoutFile.h"
#include "ui/core/WindowFactory.h"
#include "ui/panels/history/HistoryWindow.h"
#include "ui/panels/equalizer/DynamicEQPanel.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/equalizer/PanelWindowTypes.h"
#include "ui/panels/equalizer/tests/FakeProductSet.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/product/TavroRegistry.h"
#include "ui/widgets/saffron/SaffronRegistry.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace dyneq_test {

// The panel's layout file as shipped.
inline std::string shippedLayout() {
  Util::ResourceManager& resources = Util::ResourceManager::GetInstance();
  if (!resources.IsLoaded()) resources.LoadArchive(Util::Path::GetModuleFolder());
  const auto r = resources.GetResource(String("UI/Layout/Dynamic EQ Panel.layout"));
  return r.data ? std::string(reinterpret_cast<const char*>(r.data), r.size) : std::string();
}

// The layout text without the element that names the window (its whole
// subtree goes with it); unchanged when no element names it.
inline std::string withoutWindow(const std::string& layout, const std::string& name) {
  const std::string key = "Name=\"" + name + "\"";
  const size_t at = layout.find(key);
  if (at == std::string::npos) return layout;
  const size_t open = layout.rfind('<', at);
  const size_t tagEnd = layout.find('>', at);
  const std::string tag = layout.substr(open + 1, layout.find(' ', open) - open - 1);
  if (layout[tagEnd - 1] == '/') return layout.substr(0, open) + layout.substr(tagEnd + 1);
  // The matching end tag, counting nested elements of the same tag.
  size_t pos = tagEnd, depth = 1;
  while (depth > 0) {
    const size_t nextOpen = layout.find("<" + tag + " ", pos);
    const size_t nextClose = layout.find("</" + tag + ">", pos);
    if (nextClose == std::string::npos) return layout;
    if (nextOpen != std::string::npos && nextOpen < nextClose) {
      const size_t end = layout.find('>', nextOpen);
      if (layout[end - 1] != '/') ++depth;
      pos = end + 1;
    } else {
      --depth;
      pos = nextClose + tag.size() + 3;
    }
  }
  return layout.substr(0, open) + layout.substr(pos);
}

// Every window name that the layout text names, in order.
inline std::vector<std::string> namedWindows(const std::string& layout) {
  std::vector<std::string> names;
  for (size_t at = layout.find("<"); at != std::string::npos; at = layout.find("<", at + 1)) {
    if (layout.compare(at, 7, "<Child ") != 0 && layout.compare(at, 10, "<NewChild ") != 0) continue;
    const size_t name = layout.find("Name=\"", at) + 6;
    names.push_back(layout.substr(name, layout.find('"', name) - name));
  }
  return names;
}

class PanelCanvas : public widget_test::WidgetFixture {
 protected:
  PanelCanvas() {
    useTestFonts();
    canvas->setPalette(new UI::TavroPalette());
    UI::WindowFactory& factory = *canvas->getWindowFactory();
    UI::Panel::registerEqualizerPanelWindowTypes(factory);
    UI::registerTavroWindowTypes(factory);
    UI::registerSaffronWindowTypes(factory);
    UI::registerSimpleWindowTypes(factory);
    UI::Panel::clearBindingFailures();
  }
  ~PanelCanvas() override {
    delete panel;
    panel = nullptr;
    UI::Panel::clearBindingFailures();
  }

  UI::Panel::DynamicEQ* makePanel(DSP::AutoDSPSet* set) {
    panel = new UI::Panel::DynamicEQ(frame, root, set, &history, nullptr, nullptr);
    return panel;
  }

  // Loads the text as the panel's layout, then OnLayoutLoaded.
  bool loadLayout(const std::string& text) {
    // One file per process: ctest runs the cases side by side.
    const std::string path =
        ::testing::TempDir() + "dynamic-eq-panel-" + std::to_string(::getpid()) + ".layout";
    std::ofstream(path) << text;
    const bool loaded = UI::LayoutFile::loadLayoutFileAndNotify(String(path.c_str()), frame, panel);
    std::remove(path.c_str());
    return loaded;
  }

  eq_panel_test::RecordingHistoryWindow history;
  UI::Panel::DynamicEQ* panel = nullptr;
};

}  // namespace dyneq_test
