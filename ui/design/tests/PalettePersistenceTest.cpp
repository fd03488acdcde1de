/*
 * Checks how a palette's colours, alphas, flags and integers are saved to a config store, loaded
 * back, cleared and exported as code text. The fixture gives each test a canvas with a fresh
 * palette and a store under a domain of its own. Tests fill the palette, let PaletteEditor move it
 * into the store or into text, then compare raw keys or a second palette with expected values.
 * Loading takes effect only while the enable key is on; saving turns it on, and tests that write
 * keys by hand set it themselves.
 */
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/Pasteboard.h"
#include "ui/core/Canvas.h"
#include "ui/core/Palette.h"
#include "ui/design/PaletteEditor.h"

namespace {

using UI::PaletteEditor;

const String kEnable("Palette/CustomPaletteEnable");
const String kPrefix("Palette");

// A store of its own per test, kept in memory (never synchronised).
String uniqueDomain() {
  // The process id keeps test runs apart and the counter keeps the stores within one run apart, so
  // a test can call this again for a second store.
  static int n = 0;
  return String("com.tessaly.palette-persistence-test.%1.%2").Arg(static_cast<int>(::getpid())).Arg(++n);
}

class PalettePersistence : public ::testing::Test {
 protected:
  PalettePersistence() : canvas(new UI::Canvas("Palette Test", 1, 1, "", "UI/Layout")), store(uniqueDomain()) {
    canvas->setPalette(new UI::Palette);
  }
  // Looks the palette up on each call, so it follows setPalette; it dereferences the result and
  // must not be called after a null palette was set.
  UI::Palette& palette() { return *canvas->getPalette(); }

  std::unique_ptr<UI::Canvas> canvas;
  Util::ConfigFile store;
};

TEST_F(PalettePersistence, ValuesRoundTripThroughTheStoredTexts) {
  palette().setColor("Opaque", 0xFF1A2B3Cu);
  palette().setColor("Half", 0x801A2B3Cu);
  palette().setColor("Dotted.Name", 0x00000000u);
  palette().setAlpha("PanelAlpha", 7);
  palette().setBool("Flag", true);
  palette().setInt("Offset", -123456);
  ASSERT_TRUE(PaletteEditor::saveCustomPalette(canvas.get(), &store, kEnable, kPrefix));
  EXPECT_TRUE(store.GetBool(kEnable, false));
  // Alpha FF is left out of the text, while 80 and 00 follow the colour after a point: 0x801A2B3C
  // becomes #1A2B3C.80.
  EXPECT_EQ(store.GetString("Palette/Color.Opaque", ""), String("#1A2B3C"));
  EXPECT_EQ(store.GetString("Palette/Color.Half", ""), String("#1A2B3C.80"));
  EXPECT_EQ(store.GetString("Palette/Color.Dotted.Name", ""), String("#000000.00"));

  // A fresh palette gets every value back.
  canvas->setPalette(new UI::Palette);
  EXPECT_TRUE(PaletteEditor::loadCustomPalette(canvas.get(), &store));
  EXPECT_EQ(palette().getColor("Opaque").value_or(0), 0xFF1A2B3Cu);
  EXPECT_EQ(palette().getColor("Half").value_or(0), 0x801A2B3Cu);
  // The fallback is 1 because the expected value is 0; with 0 a missing colour would pass too.
  EXPECT_EQ(palette().getColor("Dotted.Name").value_or(1), 0x00000000u);
  EXPECT_EQ(palette().getAlpha("PanelAlpha").value_or(0), 7);
  EXPECT_EQ(palette().getBool("Flag").value_or(false), true);
  EXPECT_EQ(palette().getInt("Offset").value_or(0), -123456);
}

TEST_F(PalettePersistence, LoadReadsOnlyWhatTheRulesAllow) {
  store.SetBool(kEnable, true);
  store.SetInt("Palette/Alpha.Big", 300);
  store.SetString("Palette/Color.Five", "#1A2B3");
  store.SetString("Palette/Color.NoPoint", "#1A2B3C80");
  store.SetString("Palette/color.Lower", "#112233");
  store.SetString("PALETTE/Color.Shouted", "#445566");
  palette().setColor("Five", 0xFF010203u);

  PaletteEditor::LoadReport report;
  EXPECT_TRUE(PaletteEditor::loadCustomPalette(canvas.get(), &store, kEnable, kPrefix, &report));
  // An alpha keeps its low eight bits: 300 - 256 = 44.
  EXPECT_EQ(palette().getAlpha("Big").value_or(0), 44);
  // Five digits make no colour, so the value set before the load stays.
  EXPECT_EQ(palette().getColor("Five").value_or(0), 0xFF010203u);
  EXPECT_FALSE(palette().hasColor("NoPoint"));
  EXPECT_FALSE(palette().hasColor("Lower"));
  // The prefix matches in another case, but the lower-case kind in color.Lower does not.
  EXPECT_EQ(palette().getColor("Shouted").value_or(0), 0xFF445566u);
  // Big, Five, NoPoint and Shouted count: unreadable texts are included, Lower is not.
  EXPECT_EQ(report.found, 4u);
  EXPECT_EQ(report.unreadable, (std::vector<String>{String("Five"), String("NoPoint")}));

  // Only unreadable colours still count as found.
  Util::ConfigFile other(uniqueDomain());
  other.SetBool(kEnable, true);
  other.SetString("Palette/Color.Bad", "nonsense");
  EXPECT_TRUE(PaletteEditor::loadCustomPalette(canvas.get(), &other));
  Util::ConfigFile empty(uniqueDomain());
  empty.SetBool(kEnable, true);
  EXPECT_FALSE(PaletteEditor::loadCustomPalette(canvas.get(), &empty));
}

TEST_F(PalettePersistence, SwitchOffLoadsNothingAndClearKeepsForeignKeys) {
  palette().setColor("Heading", 0xFF102030u);
  palette().setInt("Gap", 4);
  ASSERT_TRUE(PaletteEditor::saveCustomPalette(canvas.get(), &store, kEnable, kPrefix));
  store.SetString("Palette/Other", "kept");
  // Differs from the saved colour, so a load that ignored the switch would show.
  palette().setColor("Heading", 0xFFFFFFFFu);
  store.SetBool(kEnable, false);
  EXPECT_FALSE(PaletteEditor::loadCustomPalette(canvas.get(), &store, kEnable, kPrefix));
  EXPECT_EQ(palette().getColor("Heading").value_or(0), 0xFFFFFFFFu);

  store.SetBool(kEnable, true);
  PaletteEditor::clearCustomPalette(&store, kEnable, kPrefix);
  std::vector<String> keys;
  store.GetChildKeys(keys, kPrefix);
  EXPECT_EQ(keys, (std::vector<String>{String("CustomPaletteEnable"), String("Other")}));
  // The fallback 7 tells a key written as off from a removed one: clearing has to leave 0 behind.
  EXPECT_EQ(store.GetInt(kEnable, 7), 0);
}

// A store that refuses every number.
class RefusingStore : public Util::ConfigFile {
 public:
  RefusingStore() : ConfigFile(uniqueDomain()) {}
  bool SetInt(const String&, int) override { return false; }
};

TEST_F(PalettePersistence, MissingPaletteOrStoreIsSafeAndRefusalsAreAnswered) {
  RefusingStore refusing;
  // The test has set no values yet, so the refusal must be reported even for an untouched palette.
  EXPECT_FALSE(PaletteEditor::saveCustomPalette(canvas.get(), &refusing, kEnable, kPrefix));
  EXPECT_FALSE(PaletteEditor::saveCustomPalette(canvas.get(), nullptr, kEnable, kPrefix));
  EXPECT_FALSE(PaletteEditor::loadCustomPalette(canvas.get(), nullptr));
  PaletteEditor::clearCustomPalette(nullptr, kEnable, kPrefix);

  canvas->setPalette(nullptr);
  ASSERT_TRUE(PaletteEditor::saveCustomPalette(canvas.get(), &store, kEnable, kPrefix));
  std::vector<String> keys;
  store.GetChildKeys(keys, kPrefix);
  EXPECT_EQ(keys, (std::vector<String>{String("CustomPaletteEnable")}));
  store.SetInt("Palette/Alpha.X", 3);
  // The key found in the store decides the answer, although there is no palette to receive it.
  EXPECT_TRUE(PaletteEditor::loadCustomPalette(canvas.get(), &store));
}

// A file that can't be opened yields an empty string, which the callers rule out before comparing.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(PalettePersistence, ExportMatchesTheReferenceText) {
  palette().setColor("Zeta", 0xFF0A0B0Cu);
  palette().setColor("alpha", 0x80FFEE01u);
  palette().setAlpha("PanelAlpha", 128);
  palette().setBool("Rounded", true);
  palette().setBool("Flat", false);
  palette().setInt("Margin", -12);
  const std::string expected = readFile(std::string(TAVRO_TEST_DATA_DIR) + "/palette-code.txt");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(PaletteEditor::paletteCode(canvas.get()).StdString(), expected);

  const std::string empty = readFile(std::string(TAVRO_TEST_DATA_DIR) + "/palette-code-empty.txt");
  ASSERT_FALSE(empty.empty());
  canvas->setPalette(new UI::Palette);
  EXPECT_EQ(PaletteEditor::paletteCode(canvas.get()).StdString(), empty);
  // A name is written as it is, placeholders and all.
  palette().setInt("odd%1%2", 5);
  // A name containing %1 would be altered if it were put in the text before a later Arg call.
  EXPECT_NE(PaletteEditor::paletteCode(canvas.get()).StdString().find("\tSetInt( \"odd%1%2\", 5 );\n"),
            std::string::npos);
  canvas->setPalette(nullptr);
  EXPECT_EQ(PaletteEditor::paletteCode(canvas.get()).StdString(), empty);
}

}  // namespace
