// The level readouts above the meters, placed by the shipped layouts and
// drawn in the application's fonts: every reading the readout format can
// give stays whole inside its readout, apart from its neighbours and from
// the meter type labels between the pairs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "TsBase/Util/ResourceManager.h"
#include "ui/core/LayoutFile.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/views/meters/IOReadoutPanel.h"
#include "ui/views/meters/tests/IOPanelTestSupport.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/GlyphText.h"

namespace {

using UI::IOReadoutPanel;

// The shipped layouts that place an input/output panel, and each one's
// panel element as it stands there.
struct PanelLayout {
  std::string name;
  std::string panel;
};

std::vector<PanelLayout> shippedPanelLayouts() {
  Util::ResourceManager& resources = Util::ResourceManager::GetInstance();
  std::vector<PanelLayout> found;
  const std::string open = "<Child Name=\"I/O Panel\"";
  for (const Util::ResourceManager::Entry& e : resources.ListResources()) {
    const std::string name = e.name.StdString();
    if (name.rfind("UI/Layout/", 0) != 0) continue;
    const Util::ResourceManager::Resource r = resources.GetResource(e.name);
    if (!r.data) continue;
    const std::string text(reinterpret_cast<const char*>(r.data), r.size);
    const size_t begin = text.find(open);
    if (begin == std::string::npos) continue;
    // The element ends where its own closing tag balances the child tags in it.
    int depth = 0;
    size_t at = begin, end = std::string::npos;
    while (end == std::string::npos) {
      const size_t tag = text.find('<', at);
      if (tag == std::string::npos) break;
      const size_t close = text.find('>', tag);
      if (close == std::string::npos) break;
      const std::string t = text.substr(tag, close - tag + 1);
      if (t.rfind("<Child", 0) == 0 && t[t.size() - 2] != '/') ++depth;
      if (t == "</Child>" && --depth == 0) end = close + 1;
      at = close + 1;
    }
    if (end != std::string::npos) found.push_back({name, text.substr(begin, end - begin)});
  }
  return found;
}

// Every text the readout format gives for a level in dB, from below the
// "-Inf" limit to above the largest level a float sample reaches.
std::vector<std::string> readoutTexts() {
  std::set<std::string> texts;
  for (int tenth = -1300; tenth <= 8000; ++tenth)
    texts.insert(IOReadoutPanel::numberText(static_cast<float>(tenth) / 10.0f).StdString());
  for (float x : {-99.949f, -99.951f, 99.949f, 99.951f, -119.99f, -120.0f, 770.7f})
    texts.insert(IOReadoutPanel::numberText(x).StdString());
  return std::vector<std::string>(texts.begin(), texts.end());
}

// The columns a window draws into, in frame coordinates: first and last
// column whose pixels differ from the ground; empty when it draws nothing.
struct Ink {
  int left = 1, right = 0;
  bool empty() const { return right < left; }
  int width() const { return empty() ? 0 : right - left + 1; }
  // The widest run of blank columns between its first and last drawn one.
  int widestBlank = 0;
};

Ink inkOf(UI::Window* w) {
  Ink ink;
  const int width = w->getWidth(), height = w->getHeight();
  if (width <= 0 || height <= 0) return ink;
  const unsigned ground = 0xFF202020u;
  UI::MemoryDrawContext dc("Ink");
  dc.setSize(UI::Size(width, height), 1.0f);
  dc.setOrigin(UI::Point(0, 0));
  dc.setClip(UI::Rect(0, width - 1, 0, height - 1));
  dc.fillRect(UI::Rect(0, width - 1, 0, height - 1), 1, ground, 255);
  w->draw(dc);
  const std::shared_ptr<UI::Native::DIBSection> b = dc.getDIBSection();
  std::vector<bool> drawn(static_cast<size_t>(b->getWidth()), false);
  for (int y = 0; y < b->getHeight(); ++y)
    for (int x = 0; x < b->getWidth(); ++x)
      if ((b->row(y)[x] & 0xFFFFFFu) != (ground & 0xFFFFFFu)) drawn[static_cast<size_t>(x)] = true;
  int first = -1, last = -1, run = 0;
  for (int x = 0; x < b->getWidth(); ++x) {
    if (!drawn[static_cast<size_t>(x)]) {
      ++run;
      continue;
    }
    if (first < 0) first = x;
    else ink.widestBlank = std::max(ink.widestBlank, run);
    last = x;
    run = 0;
  }
  if (first < 0) return ink;
  const UI::Point origin = w->localToFrame(UI::Point(0, 0));
  ink.left = origin.x + first;
  ink.right = origin.x + last;
  return ink;
}

// One window of a row of the strip above the meters: a readout by index, or
// a meter type label by name.
struct RowPlace {
  int readout;
  const char* label;
};

// The windows shown side by side, left to right: the peak row, the RMS row
// of the level displays and the loudness row of the loudness displays.
const std::vector<std::vector<RowPlace>> kRows = {
    {{0, nullptr}, {1, nullptr}, {-1, "IO panel Peak text"}, {6, nullptr}, {7, nullptr}},
    {{12, nullptr}, {13, nullptr}, {-1, "IO panel RMS text"}, {18, nullptr}, {19, nullptr}},
    {{24, nullptr}, {-1, "IO panel LUFS text"}, {25, nullptr}},
};

class IOReadoutPlaces : public io_panel_test::PanelFixture {
 protected:
  // The application's canvas fonts: 0 the readouts', 2 the meter type labels'.
  IOReadoutPlaces() {
    const float sizes[6] = {11.0f, 10.0f, 9.0f, 12.0f, 11.0f, 10.0f};
    for (unsigned i = 0; i < 6; ++i) canvas->createFont(i, widget_test::testFont("DejaVuSans.ttf", sizes[i]));
  }

  // A new panel laid out by one shipped layout's panel element.
  void layOut(const PanelLayout& layout) {
    delete panel;
    panel = nullptr;
    make();
    const std::string path = ::testing::TempDir() + "io-readout-places.layout";
    std::ofstream(path) << "<?xml version=\"1.0\" standalone=\"yes\" ?>\n<TsCanvasLayout-1>" << layout.panel
                        << "</TsCanvasLayout-1>\n";
    ASSERT_TRUE(UI::LayoutFile::loadLayoutFileAndNotify(String(path.c_str()), frame, root));
    std::remove(path.c_str());
  }

  // The span a readout draws into over every reading: from the leftmost
  // first column to the rightmost last one. A reading that its readout
  // draws narrower than a roomy readout does is cut, and fails.
  Ink spanOfEveryReading(unsigned index, const std::vector<std::string>& texts) {
    IOReadoutPanel* readouts = panel->getReadoutPanel();
    UI::GlyphText* r = readouts->getReadout(index);
    Ink span;
    if (!r) {
      ADD_FAILURE() << "no readout " << index;
      return span;
    }
    const UI::Rect place = r->getRect();
    span.left = std::numeric_limits<int>::max();
    span.right = std::numeric_limits<int>::min();
    for (const std::string& t : texts) {
      readouts->SetReadout(index, String(t.c_str()), 0);
      r->setBounds(place.left, place.top, 200, place.bottom - place.top + 1);
      const int whole = inkOf(r).width();
      r->setBounds(place.left, place.top, place.right - place.left + 1, place.bottom - place.top + 1);
      const Ink drawn = inkOf(r);
      EXPECT_EQ(drawn.width(), whole) << "\"" << t << "\" is cut in readout " << index;
      if (drawn.empty()) continue;
      span.left = std::min(span.left, drawn.left);
      span.right = std::max(span.right, drawn.right);
    }
    readouts->SetReadout(index, String(""), 0);
    return span;
  }
};

TEST_F(IOReadoutPlaces, EveryReadingStandsWholeAndApartFromItsNeighboursInEveryShippedLayout) {
  const std::vector<PanelLayout> layouts = shippedPanelLayouts();
  ASSERT_TRUE(std::any_of(layouts.begin(), layouts.end(), [](const PanelLayout& l) {
    return l.name == "UI/Layout/Layout_TavroMainWindow.layout";
  })) << "the main window's layout is among them";
  const std::vector<std::string> texts = readoutTexts();
  ASSERT_TRUE(std::find(texts.begin(), texts.end(), "-99.9") != texts.end());
  ASSERT_TRUE(std::find(texts.begin(), texts.end(), "+99.9") != texts.end());
  ASSERT_TRUE(std::find(texts.begin(), texts.end(), "-Inf") != texts.end());
  // Layouts that place the row windows alike are measured once.
  std::set<std::string> measured;
  for (const PanelLayout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    layOut(layout);
    if (::testing::Test::HasFatalFailure()) return;
    std::string places;
    for (const std::vector<RowPlace>& row : kRows)
      for (const RowPlace& place : row) {
        const UI::Window* w = place.label ? panel->findChild(String(place.label))
                                          : panel->getReadoutPanel()->getReadout(static_cast<unsigned>(place.readout));
        ASSERT_NE(w, nullptr);
        const UI::Rect r = w->getFrameRect();
        places += std::to_string(r.left) + "," + std::to_string(r.right) + "," + std::to_string(r.top) + ";";
      }
    if (!measured.insert(places).second) continue;
    // Two readings read as one number unless the blank between them is
    // wider than any blank inside a reading.
    int inside = 0;
    {
      UI::GlyphText* r = panel->getReadoutPanel()->getReadout(0);
      const UI::Rect place = r->getRect();
      r->setBounds(place.left, place.top, 200, place.bottom - place.top + 1);
      for (const std::string& t : texts) {
        r->setText(String(t.c_str()));
        inside = std::max(inside, inkOf(r).widestBlank);
      }
      r->setBounds(place.left, place.top, place.right - place.left + 1, place.bottom - place.top + 1);
      r->setText(String(""));
    }
    const int apart = inside + 2;
    const UI::Rect column = panel->getFrameRect();
    for (const std::vector<RowPlace>& row : kRows) {
      std::vector<Ink> spans;
      for (const RowPlace& place : row) {
        if (place.label) {
          UI::Window* label = panel->findChild(String(place.label));
          ASSERT_NE(label, nullptr) << place.label;
          spans.push_back(inkOf(label));
        } else {
          spans.push_back(spanOfEveryReading(static_cast<unsigned>(place.readout), texts));
        }
        const Ink& s = spans.back();
        ASSERT_FALSE(s.empty());
        EXPECT_GE(s.left, column.left) << "inside the column";
        EXPECT_LE(s.right, column.right) << "inside the column";
      }
      for (size_t i = 1; i < row.size(); ++i) {
        const bool readings = !row[i - 1].label && !row[i].label;
        const int blank = spans[i].left - spans[i - 1].right - 1;
        auto what = [](const RowPlace& p) {
          return p.label ? std::string(p.label) : "readout " + std::to_string(p.readout);
        };
        EXPECT_GE(blank, readings ? apart : 2)
            << what(row[i - 1]) << " draws up to " << spans[i - 1].right << ", " << what(row[i]) << " from "
            << spans[i].left;
      }
    }
  }
}

}  // namespace

namespace {

// A readout that a shipped layout leaves unplaced stays out of sight
// whatever it is given: the loudness range of the integrated display, which
// no layout places, draws no stray decimal point at the panel's corner.
TEST_F(IOReadoutPlaces, AReadoutTheLayoutDoesNotPlaceDrawsNothing) {
  const std::vector<PanelLayout> layouts = shippedPanelLayouts();
  ASSERT_FALSE(layouts.empty());
  for (const PanelLayout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    layOut(layout);
    if (::testing::Test::HasFatalFailure()) return;
    IOReadoutPanel* readouts = panel->getReadoutPanel();
    unsigned unplaced = 0;
    for (unsigned i = 0; i < readouts->GetReadoutCount(); ++i) {
      const std::string name = "\"I/O Readout " + std::to_string(i) + "\"";
      if (layout.panel.find(name) != std::string::npos) continue;
      UI::GlyphText* r = readouts->getReadout(i);
      if (!r) continue;
      ++unplaced;
      for (const char* text : {"0.0", "12.3", "-Inf"}) {
        readouts->SetReadout(i, String(text), 0);
        EXPECT_TRUE(inkOf(r).empty()) << "readout " << i << " shows \"" << text << "\" unplaced";
      }
    }
    EXPECT_GT(unplaced, 0u) << "the range readouts are placed nowhere";
  }
}

}  // namespace
