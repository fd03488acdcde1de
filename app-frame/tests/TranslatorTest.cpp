#include "app-frame/Translator.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using Language::Translator;

const std::string kBom = "\xEF\xBB\xBF";

void load(Translator& translator, const std::string& text) { translator.loadFromText(text.data(), text.size()); }

TEST(LanguageIndexFromCode, KnownUnknownAndUpperCase) {
  const struct {
    const char* code;
    int index;
  } cases[] = {{"en", 0}, {"ja", 1}, {"de", 2}, {"DE", 2}, {"fr", 3}, {"it", 4},
               {"es", 5}, {"Ko", 6}, {"pt", 7}, {"", 7},   {"deu", 7}};
  for (const auto& c : cases) EXPECT_EQ(Language::languageIndexFromCode(c.code), c.index) << c.code;
}

class TranslatorTest : public ::testing::Test {
 protected:
  Translator translator;
  void SetUp() override {
    load(translator, kBom +
                         "# menu texts\n"
                         "en: Open|File menu\n"
                         "de: Öffnen\n"
                         "fr: Ouvrir\n"
                         "\n"
                         "en: Band %1 Gain\n"
                         "de: Band %1 Verstärkung (%1)\n"
                         "\n"
                         "en: Line one\\nLine two\n"
                         "de: Zeile eins\\nZeile zwei\n"
                         "en: Untranslated\n");
  }
};

TEST_F(TranslatorTest, ContextSelectsEntryAndEnglishShowsTextBeforeBar) {
  EXPECT_EQ(translator.translate("Open", "File menu"), "Open");
  translator.setLanguage("de");
  EXPECT_EQ(translator.translate("Open", "File menu"), "Öffnen");
  EXPECT_EQ(translator.translate("Open", String()), "Open");
  translator.setLanguage("FR");
  EXPECT_EQ(translator.translate("Open", "File menu"), "Ouvrir");
}

TEST_F(TranslatorTest, NumberFallbackReplacesFirstRunOfDigits) {
  translator.setLanguage("de");
  EXPECT_EQ(translator.translate("Band 12 Gain"), "Band 12 Verstärkung (12)");
  EXPECT_EQ(translator.translate("Band %1 Gain"), "Band %1 Verstärkung (%1)");
  EXPECT_EQ(translator.translate("Band 3 Gain 4"), "Band 3 Gain 4");
  EXPECT_EQ(translator.translate("No digits here"), "No digits here");
}

TEST_F(TranslatorTest, LineBreaksTravelAsBackslashN) {
  translator.setLanguage("de");
  EXPECT_EQ(translator.translate("Line one\nLine two"), "Zeile eins\nZeile zwei");
  translator.setLanguage("en");
  EXPECT_EQ(translator.translate("Line one\nLine two"), "Line one\nLine two");
}

TEST_F(TranslatorTest, MissingLanguageOrEntryGivesSourceText) {
  translator.setLanguage("ja");
  EXPECT_EQ(translator.translate("Open", "File menu"), "Open");
  EXPECT_EQ(translator.translate("Untranslated"), "Untranslated");
  translator.setLanguage("pt");
  EXPECT_EQ(translator.getLanguage(), 0);
}

TEST_F(TranslatorTest, LaterTextsAddAndReplaceEntries) {
  load(translator, kBom + "en: Band %1 Gain\nfr: Gain de bande %1\nen: Close\nde: Schließen\n");
  translator.setLanguage("de");
  EXPECT_EQ(translator.translate("Open", "File menu"), "Öffnen");
  EXPECT_EQ(translator.translate("Close"), "Schließen");
  // The redefined entry lost its German text.
  EXPECT_EQ(translator.translate("Band 2 Gain"), "Band 2 Gain");
  translator.setLanguage("fr");
  EXPECT_EQ(translator.translate("Band 2 Gain"), "Gain de bande 2");
}

TEST(TranslatorParse, MalformedLinesStopReadingAndKeepEarlierEntries) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"translation after empty line", "en: A\nde: A-de\n\nde: B-de\nen: C\nde: C-de\n"},
      {"translation after comment", "en: A\nde: A-de\n# note\nde: B-de\nen: C\nde: C-de\n"},
      {"unknown code", "en: A\nde: A-de\npt: A-pt\nen: C\nde: C-de\n"},
      {"missing blank", "en: A\nde: A-de\nen:C\nen: C\nde: C-de\n"},
      {"short line", "en: A\nde: A-de\nen\nen: C\nde: C-de\n"},
  };
  for (const auto& c : cases) {
    Translator translator;
    load(translator, kBom + c.text);
    translator.setLanguage("de");
    EXPECT_EQ(translator.translate("A"), "A-de") << c.name;
    EXPECT_EQ(translator.translate("C"), "C") << c.name;
  }
}

TEST(TranslatorParse, TextsWithoutMarkOrTooShortLoadNothing) {
  Translator translator;
  load(translator, "en: A\nde: A-de\n");
  load(translator, kBom);
  translator.loadFromText(nullptr, 0);
  EXPECT_EQ(translator.getEntryCount(), 0u);
  translator.setLanguage("de");
  EXPECT_EQ(translator.translate("A", "ctx"), "A");
}

TEST(TranslatorParse, CrlfLineEndsReadAsPlainLinesAndLastLineNeedsNoFeed) {
  Translator translator;
  load(translator, kBom + "# comment\r\nen: A\r\nde: A-de\r\n\r\nen: Open|File menu\r\nde: Oeffnen\r\nen: B\nde: B-de");
  EXPECT_EQ(translator.getEntryCount(), 3u);
  translator.setLanguage("de");
  EXPECT_EQ(translator.translate("A"), "A-de");
  EXPECT_EQ(translator.translate("Open", "File menu"), "Oeffnen");
  EXPECT_EQ(translator.translate("B"), "B-de");
  translator.setLanguage("en");
  EXPECT_EQ(translator.translate("Open", "File menu"), "Open");

  // The empty CRLF line ends the entry, as an empty LF line does, so the
  // "de" line after it stops the parse.
  Translator ended;
  load(ended, kBom + "en: A\r\n\r\nde: A-de\r\nen: C\r\n");
  EXPECT_EQ(ended.getEntryCount(), 1u);
  ended.setLanguage("de");
  EXPECT_EQ(ended.translate("A"), "A");
}

}  // namespace
