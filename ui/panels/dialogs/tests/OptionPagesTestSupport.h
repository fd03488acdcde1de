#pragma once

// The module pages of the options dialog on the suite's real DSP set, with
// the set published as "dsp" so that the layouts' controls bind.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/Path.h"
#include "TsBase/Util/SystemInfo.h"
#include "TsBase/Util/ResourceManager.h"
#include "controller/Param.h"
#include "dsp/element/ElementDispatcher.h"
#include "ui/core/LayoutFile.h"
#include "ui/core/WindowFactory.h"
#include "ui/panels/dialogs/ModuleOptionTab.h"
#include "ui/panels/equalizer/tests/FakeProductSet.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/product/TavroRegistry.h"
#include "ui/widgets/product/tests/ProductLook.h"
#include "ui/widgets/saffron/SaffronRegistry.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace option_pages_test {

using eq_panel_test::FakeProductOptions;
using eq_panel_test::FakeProductSet;

// The suite's whole set as it ships.
inline FakeProductOptions shippedSet() {
  FakeProductOptions o;
  o.modules = {String("*")};
  o.suite = true;
  return o;
}

// The shipped set plus the spectrum switches on "Spectrum" (the shipped set
// keeps them on "SpectrumState"), with the defaults the pages show.
inline FakeProductOptions answeringSet() {
  FakeProductOptions o = shippedSet();
  o.withBool("Spectrum", "Musical Units", false).withBool("Spectrum", "Enable EQ Spectrum", true);
  return o;
}

class OptionPagesFixture : public widget_test::WidgetFixture {
 protected:
  explicit OptionPagesFixture(FakeProductOptions options = answeringSet()) {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    useTestFonts();
    widget_test::useProductLook(*canvas);
    frame->setRect(UI::Rect(0, 599, 0, 399));
    root->setBounds(0, 0, 600, 400);
    UI::LayoutFile::setDiagnosticSink([this](const String& text) { layoutReports.push_back(text.StdString()); });
    set.reset(new FakeProductSet(canvas.get(), std::move(options)));
    UI::Dialog::OptionTab::clearLeftOutSettings();
  }
  ~OptionPagesFixture() override {
    UI::LayoutFile::setDiagnosticSink(UI::LayoutFile::DiagnosticSink());
    pages.clear();
    set.reset();
    UI::Dialog::OptionTab::clearLeftOutSettings();
  }

  DSP::ElementDispatcher* element(const char* name) {
    return dynamic_cast<DSP::ElementDispatcher*>(set->element(name));
  }
  Controller::FloatParam* floatParam(const char* e, const char* name) {
    return element(e)->GetFloatController(String(name));
  }
  Controller::BoolParam* boolParam(const char* e, const char* name) {
    return element(e)->GetBoolController(String(name));
  }
  Controller::EnumParam* enumParam(const char* e, const char* name) {
    return element(e)->GetEnumController(String(name));
  }

  // Keeps the page until the fixture ends, before the set goes.
  template <typename Page>
  Page* keep(Page* page) {
    pages.emplace_back(page);
    return page;
  }

  std::unique_ptr<FakeProductSet> set;
  std::vector<std::unique_ptr<UI::Window>> pages;
  std::vector<std::string> layoutReports;
};

inline std::vector<std::string> leftOutNames() {
  std::vector<std::string> names;
  for (const String& n : UI::Dialog::OptionTab::leftOutSettings()) names.push_back(n.StdString());
  return names;
}

// The names of windows, "-" for a null entry.
template <typename List>
std::vector<std::string> namesOf(const List& windows) {
  std::vector<std::string> names;
  for (const auto* w : windows) names.push_back(w ? w->getName().StdString() : std::string("-"));
  return names;
}

}  // namespace option_pages_test
