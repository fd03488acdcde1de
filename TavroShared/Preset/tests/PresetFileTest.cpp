/*
 * Checks how preset files are written, read back, refused, renamed and removed, using real files
 * in a temporary folder. Filled supplies a preset with parameters, state bytes, slider, check box
 * and comment; ExpectSameContent compares two presets after a trip through the disk. Other tests
 * write XML by hand through Doc, or parse the output directly with TinyXML, so that reader and
 * writer are not judged only by each other. GermanLocale switches the whole process to a decimal
 * comma for one test and switches it back when it goes out of scope.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <tinyxml.h>

#include "TsBase/Util/LeakChecks.h"
#ifdef TAVRO_LEAK_CHECKS
#include <sanitizer/lsan_interface.h>
#endif

#include <clocale>
#include <cstdio>
#include <functional>
#include <locale>
#include <string>

#include "PluginCore/Preset/PresetFileBase.h"
#include "TavroShared/Preset/tests/PresetTestSupport.h"
#include "TsBase/Util/File.h"

using namespace PresetTest;
using Preset::PresetFileBase;

namespace {

String S(const char* t) { return String(t); }

// Holds one of each kind of content the file format carries, with values picked to differ from the
// defaults where a test depends on it: Gain, for example, is 3.25 against a default of 0.5, so the
// compact form has to write it.
struct Filled : TestPresetFile {
  Filled() {
    setFloatParam(S("Equalizer"), S("Gain"), 3.25f);
    setBoolParam(S("Equalizer"), S("Enable"), true);
    setUIntParam(S("Global"), S("Mode"), 3);
    // The byte 250 lies above 127, so the round trip also covers values that would turn negative
    // in a signed char.
    getData().extraBytes[S("ElementChain")].bytes = {1, 2, 3, 250};
    Preset::PresetSlider s;
    s.name = S("Drive");
    s.id = 2;
    s.scale = 1;
    s.min = -1.5f;
    s.max = 1.5f;
    s.defaultValue = 0.25f;
    // Both fields get the same value, but ExpectSameContent looks at storedValue, the one that is
    // expected to survive the file.
    s.value = s.storedValue = 0.75f;
    s.biDirectional = true;
    getData().sliders.push_back(s);
    Preset::PresetCheckBox b;
    b.name = S("Punch");
    b.id = 4;
    b.value = b.storedValue = true;
    getData().checkBoxes.push_back(b);
    // The ampersand has to be escaped in XML and turned back on reading, which the comparison of
    // this attribute covers.
    setAttribute(S("Comments"), S("Warm & loud"));
  }
};

void ExpectSameContent(const PresetFileBase& a, const PresetFileBase& b) {
  // The two start values differ on purpose, here and for the bool and the uint below. If neither
  // preset held the parameter and both outputs were left alone, the comparison would fail and not
  // pass by accident.
  float fa = -1, fb = -2;
  a.getFloatParam(S("Equalizer"), S("Gain"), fa);
  b.getFloatParam(S("Equalizer"), S("Gain"), fb);
  EXPECT_FLOAT_EQ(fa, fb);
  bool ba = false, bb = true;
  a.getBoolParam(S("Equalizer"), S("Enable"), ba);
  b.getBoolParam(S("Equalizer"), S("Enable"), bb);
  EXPECT_EQ(ba, bb);
  uint32_t ua = 10, ub = 11;
  a.getUIntParam(S("Global"), S("Mode"), ua);
  b.getUIntParam(S("Global"), S("Mode"), ub);
  EXPECT_EQ(ua, ub);
  EXPECT_EQ(a.getData().extraBytes.at(S("ElementChain")).bytes, b.getData().extraBytes.at(S("ElementChain")).bytes);
  // An ASSERT, because the loop indexes both lists by a's size. It returns from this helper only,
  // so the calling test goes on.
  ASSERT_EQ(a.getData().sliders.size(), b.getData().sliders.size());
  for (size_t i = 0; i < a.getData().sliders.size(); ++i) {
    const auto& x = a.getData().sliders[i];
    const auto& y = b.getData().sliders[i];
    EXPECT_EQ(x.name, y.name);
    EXPECT_EQ(x.id, y.id);
    EXPECT_EQ(x.scale, y.scale);
    EXPECT_FLOAT_EQ(x.min, y.min);
    EXPECT_FLOAT_EQ(x.max, y.max);
    EXPECT_FLOAT_EQ(x.defaultValue, y.defaultValue);
    EXPECT_FLOAT_EQ(x.storedValue, y.storedValue);
    EXPECT_EQ(x.biDirectional, y.biDirectional);
  }
  ASSERT_EQ(a.getData().checkBoxes.size(), b.getData().checkBoxes.size());
  for (size_t i = 0; i < a.getData().checkBoxes.size(); ++i) {
    EXPECT_EQ(a.getData().checkBoxes[i].name, b.getData().checkBoxes[i].name);
    EXPECT_EQ(a.getData().checkBoxes[i].id, b.getData().checkBoxes[i].id);
    EXPECT_EQ(a.getData().checkBoxes[i].storedValue, b.getData().checkBoxes[i].storedValue);
  }
  EXPECT_EQ(a.getData().categories, b.getData().categories);
  EXPECT_EQ(a.getAttribute(S("Comments")), b.getAttribute(S("Comments")));
}

// The process under the real German locale (decimal point ','), as a German
// user's host application runs: the environment names it, and C (setlocale)
// and C++ (the global locale) use it.
// When the system lacks the locale it is compiled into a private folder
// with localedef; `error` tells why neither worked.
class GermanLocale {
  // glibc keeps a copy of LOCPATH for each locale it loads from there and
  // never frees it; those few bytes are not ours to report.
  struct LeakCheckPause {
#ifdef TAVRO_LEAK_CHECKS
    // Leak tracking is off for as long as the object lives, which ties the pause to a scope and
    // restores tracking on an early return too.
    LeakCheckPause() { __lsan_disable(); }
    ~LeakCheckPause() { __lsan_enable(); }
#else
    // A constructor written out by hand, even an empty one, keeps compilers from reporting the
    // pause variables as unused.
    LeakCheckPause() {}
#endif
  };

 public:
  // First tries the installed locale; only if that fails does it build one and try again. Success
  // is told by error staying empty, which the caller has to check before relying on the comma.
  GermanLocale() {
    // The value is copied into a string at once, because the setenv that follows may invalidate
    // the pointer returned by getenv. The flag keeps an unset variable apart from one that was set
    // but blank.
    if (const char* all = std::getenv("LC_ALL")) m_previousAll = all, m_hadAll = true;
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    if (!Select()) {
      // A writable array and not a pointer to a literal, since mkdtemp replaces the X characters
      // in place.
      char pattern[] = "/tmp/tavro-locale-XXXXXX";
      if (const char* folder = mkdtemp(pattern)) {
        m_folder = folder;
        const std::string command = "localedef -i de_DE -f UTF-8 '" + m_folder + "/de_DE.UTF-8' >/dev/null 2>&1";
        // The status only goes into the message. Whether the build worked is decided by trying to
        // select the locale again.
        const int status = std::system(command.c_str());
        // Has to be set before the second attempt: glibc looks for locales in the folder that
        // LOCPATH names.
        setenv("LOCPATH", m_folder.c_str(), 1);
        if (!Select())
          error = "the locale de_DE.UTF-8 is not installed and localedef could not make it (status " +
                  std::to_string(status) + "; it needs the \"locales\" package's sources)";
      }
    }
    // Also covers the case where the temporary folder could not be made. No message was set then,
    // but the process locale was left as it was, so a decimal point other than ',' is reported
    // here.
    if (error.empty()) {
      const struct lconv* lc = std::localeconv();
      if (!lc || std::string(lc->decimal_point) != ",") error = "de_DE.UTF-8 does not use ',' as its decimal point";
    }
    // The separator the code reads from the locale is looked up again.
    LeakCheckPause pause;
    // Zero drops the remembered separator and the call below looks it up again. Its result is not
    // needed: calling it here makes the locale load while the leak check is paused, and after the
    // German locale has been selected.
    String::SetDecimalSeparatorForTesting(0);
    String::DecimalSeparator();
  }
  // Undoes the constructor's changes so that later tests run with a decimal point again: the
  // environment first, then the C and C++ locales, then the separator that String remembers. A
  // folder built for the locale is deleted last, once nothing selects it any more.
  ~GermanLocale() {
    if (m_hadAll)
      setenv("LC_ALL", m_previousAll.c_str(), 1);
    else
      unsetenv("LC_ALL");
    std::setlocale(LC_ALL, "C");
    std::locale::global(std::locale::classic());
    String::SetDecimalSeparatorForTesting('.');
    if (!m_folder.empty()) {
      unsetenv("LOCPATH");
      std::system(("rm -rf '" + m_folder + "'").c_str());
    }
  }
  // Empty when the comma locale is in force. The test skips itself with this text otherwise, so a
  // machine without the locale does not count as a failure.
  std::string error;

 private:
  // Both layers must switch together. setlocale returns null and changes nothing when the locale
  // is missing; std::locale throws instead, and then the C side is put back to "C" so that the two
  // do not disagree.
  bool Select() {
    LeakCheckPause pause;
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) return false;
    try {
      std::locale::global(std::locale("de_DE.UTF-8"));
    } catch (const std::exception&) {
      std::setlocale(LC_ALL, "C");
      return false;
    }
    return true;
  }
  std::string m_folder;
  std::string m_previousAll;
  bool m_hadAll = false;
};

const char* kHeader = "<?xml version=\"1.0\" standalone=\"yes\" ?>\n";

// root is the opening tag only, so body has to bring the matching closing tag. A document without
// the XML declaration is made by joining the two parts without this function.
std::string Doc(const std::string& root, const std::string& body) { return kHeader + root + body; }

}  // namespace

TEST(PresetFileTest, WrittenFileReadsBackTheSameContentAndRootAttributes) {
  TempFolder dir;
  Filled original;
  // Nothing in the test creates nested/deeper, so saveAs has to make the missing folders itself.
  const Util::FilePath path(String(dir.File("nested/deeper/Bright Master.xml")));
  original.saveAs(path, original.getData(), true);
  EXPECT_TRUE(original.storedOnDisk);
  // The name follows from the file name without its extension.
  EXPECT_EQ(S("Bright Master"), original.getName());

  // Parsed with TinyXML directly, so the layout of the file is checked apart from the preset
  // reader.
  TiXmlDocument doc;
  ASSERT_TRUE(doc.LoadFile(dir.File("nested/deeper/Bright Master.xml").c_str()));
  const TiXmlDeclaration* decl = doc.FirstChild()->ToDeclaration();
  ASSERT_NE(nullptr, decl);
  EXPECT_STREQ("1.0", decl->Version());
  EXPECT_STREQ("yes", decl->Standalone());
  EXPECT_STREQ("", decl->Encoding());
  const TiXmlElement* root = doc.RootElement();
  EXPECT_STREQ("Tavro7App", root->Value());
  EXPECT_STREQ("1", root->Attribute("PresetVer"));
  EXPECT_STREQ("7000", root->Attribute("PluginVer"));
  EXPECT_STREQ("1299", root->Attribute("PluginBuild"));
  // The value changes from run to run, so only its presence can be checked.
  EXPECT_NE(nullptr, root->Attribute("LastModified"));
  EXPECT_EQ(nullptr, root->Attribute("ReadOnly"));
  // Children: sliders, check boxes, then categories in name order.
  std::vector<std::string> children;
  for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement())
    children.push_back(e->Value());
  EXPECT_EQ((std::vector<std::string>{"Sliders", "CheckBoxes", "EQ", "Global"}), children);

  TestPresetFile readBack;
  readBack.readFile(path);
  EXPECT_TRUE(readBack.storedOnDisk);
  EXPECT_EQ(S("Tavro7App"), readBack.getType());
  // The fallback of -1 makes a missing version fail the comparison.
  EXPECT_EQ(1, readBack.getStoredPresetVersion().value_or(-1));
  ExpectSameContent(original, readBack);
}

// The last argument of saveAs selects the form: false leaves out parameters that sit at their
// default. Each case sets one gain and looks at the Param element in the file.
TEST(PresetFileTest, CompactFormSkipsDefaultsAndClampsIntoRange) {
  TempFolder dir;
  struct Case {
    float gain;
    bool written;
    const char* value;
  };
  // The default is 0.5 and the tolerance 0.00001. 0.500004 is off by 0.000004 and left out;
  // 0.50002 is off by 0.00002 and written, with the eight decimals showing the nearest float. 100
  // is cut to the maximum of 24.
  const Case cases[] = {
      {0.5f, false, nullptr},          // the default
      {0.500004f, false, nullptr},     // within 0.00001 of it
      {0.50002f, true, "0.50002003"},  // beyond it
      {100.0f, true, "24.00000000"},   // above the maximum: written clamped
  };
  for (const Case& c : cases) {
    TestPresetFile f;
    f.setFloatParam(S("Equalizer"), S("Gain"), c.gain);
    const std::string file = dir.File("c.xml");
    f.saveAs(Util::FilePath(String(file)), f.getData(), false);
    TiXmlDocument doc;
    ASSERT_TRUE(doc.LoadFile(file.c_str()));
    // The EQ element is expected even when it has no parameters, so only param may be null here.
    const TiXmlElement* param = doc.RootElement()->FirstChildElement("EQ")->FirstChildElement("Param");
    if (!c.written) {
      EXPECT_EQ(nullptr, param) << c.gain;
      continue;
    }
    ASSERT_NE(nullptr, param) << c.gain;
    EXPECT_STREQ(c.value, param->Attribute("Value"));
    float kept = 0;
    f.getFloatParam(S("Equalizer"), S("Gain"), kept);
    // Clamping applies to the written text only: after saving 100 the file says 24, while the
    // preset in memory still holds 100.
    EXPECT_FLOAT_EQ(c.gain, kept);  // the data keeps its own value
  }
}

TEST(PresetFileTest, RoundTripUnderARealCommaLocale) {
  TempFolder dir;
  // Stays in force until the end of the test, so writing, reading back and reading the
  // hand-written file all happen under the comma.
  GermanLocale german;
  if (!german.error.empty()) GTEST_SKIP() << "no comma locale to test under: " << german.error;
  ASSERT_EQ(',', String::DecimalSeparator());
  // Proves that the C library itself now prints a comma. Without this the checks on the file could
  // pass merely because the locale never took effect.
  char printed[16];
  std::snprintf(printed, sizeof printed, "%.2f", 3.25);
  ASSERT_STREQ("3,25", printed);
  Filled original;
  const std::string file = dir.File("comma.xml");
  original.saveAs(Util::FilePath(String(file)), original.getData(), false);
  const std::string text = ReadText(file);
  // Files carry a decimal point whatever the locale, so that they can be exchanged between
  // machines; the second check makes sure no comma form slipped in.
  EXPECT_NE(std::string::npos, text.find("3.25000000")) << text;
  EXPECT_EQ(std::string::npos, text.find("3,25")) << text;
  TestPresetFile readBack;
  readBack.readFile(Util::FilePath(String(file)));
  ExpectSameContent(original, readBack);

  // A file written elsewhere with commas still reads.
  WriteText(file, Doc("<Tavro7App PresetVer=\"1\" PluginVer=\"7000\" PluginBuild=\"1\">",
                      "<EQ Enabled=\"1\"><Param ElementID=\"Equalizer\" ParamID=\"Gain\" Value=\"-2,5\"/></EQ>"
                      "<Global Enabled=\"1\"/></Tavro7App>"));
  TestPresetFile commas;
  commas.readFile(Util::FilePath(String(file)));
  float gain = 0;
  commas.getFloatParam(S("Equalizer"), S("Gain"), gain);
  EXPECT_FLOAT_EQ(-2.5f, gain);
}

TEST(PresetFileTest, RefusedDocumentsRaiseTheirMessages) {
  // The accepted baseline: preset version 1 and plugin version 7000. The first two cases go one
  // above each (2 and 7001), and the other cases break one thing at a time.
  const std::string okRoot = "<Tavro7App PresetVer=\"1\" PluginVer=\"7000\" PluginBuild=\"1\">";
  const std::string okBody = "<EQ Enabled=\"1\"/><Global Enabled=\"1\"/></Tavro7App>";
  // Tells which exception type a case must raise: Parse when the document as a whole is refused,
  // Value when the text of a single field can't be converted.
  enum Kind { kParse, kValue };
  struct Case {
    const char* label;
    std::string text;
    Kind kind;
    std::string message;  // prefix of the message
  };
  const Case cases[] = {
      {"newer preset version", Doc("<Tavro7App PresetVer=\"2\" PluginVer=\"7000\" PluginBuild=\"1\">", okBody), kParse,
       "Invalid params version, 2"},
      {"newer product", Doc("<Tavro7App PresetVer=\"1\" PluginVer=\"7001\" PluginBuild=\"1\">", okBody), kParse,
       "Invalid plugin version, 7001"},
      {"foreign type", Doc("<Other PresetVer=\"1\" PluginVer=\"7000\">", "</Other>"), kParse,
       "Invalid preset file type, Other"},
      {"no declaration", okRoot + okBody, kParse, "Invalid xml version, . Expected 1.0."},
      {"missing category", Doc(okRoot, "<EQ Enabled=\"1\"/></Tavro7App>"), kParse, "Missing category: Global"},
      {"scale 4",
       Doc(okRoot,
           "<Sliders><Slider Name=\"a\" Min=\"0\" Max=\"1\" Default=\"0\" Value=\"0\" Scale=\"4\"/>"
           "</Sliders>" +
               okBody),
       kParse, "Invalid scale type."},
      {"slider min", Doc(okRoot, "<Sliders><Slider Min=\"x\"/></Sliders>" + okBody), kValue, "Invalid min."},
      {"check box value", Doc(okRoot, "<CheckBoxes><CheckBox Name=\"a\" Value=\"true\"/></CheckBoxes>" + okBody),
       kValue, "Invalid boolean value."},
      {"uint text",
       Doc(okRoot,
           "<EQ Enabled=\"1\"/><Global Enabled=\"1\"><Param ElementID=\"Global\" "
           "ParamID=\"Mode\" Value=\"abc\"/></Global></Tavro7App>"),
       kValue, "Invalid uint value."},
      {"malformed xml", Doc(okRoot, "<EQ Enabled=\"1\"></Global></Tavro7App>"), kParse, "Error"},
      {"empty file", "", kParse, "Error document empty"},
      // TinyXML alone would take an unquoted value; the file is checked first.
      {"unquoted attribute", Doc(okRoot, "<EQ Enabled=1/><Global Enabled=\"1\"/></Tavro7App>"), kParse,
       "Error parsing XML"},
  };
  TempFolder dir;
  for (const Case& c : cases) {
    const std::string file = dir.File("bad.xml");
    WriteText(file, c.text);
    TestPresetFile f;
    try {
      f.readFile(Util::FilePath(String(file)));
      // Reached only if readFile returned, which means that a broken document was taken.
      ADD_FAILURE() << c.label << ": accepted";
    } catch (const Preset::Exception::Parse& e) {
      EXPECT_EQ(kParse, c.kind) << c.label;
      // find returning 0 means that the message starts with the expected text, so details after
      // it, such as a position, are free to vary.
      EXPECT_EQ(0u, e.Message().StdString().find(c.message)) << c.label << ": " << e.Message().CStr();
    } catch (const Preset::Exception::Value& e) {
      EXPECT_EQ(kValue, c.kind) << c.label;
      EXPECT_EQ(0u, e.Message().StdString().find(c.message)) << c.label << ": " << e.Message().CStr();
    }
    // A refused file must not leave the preset marked as being on disk.
    EXPECT_FALSE(f.storedOnDisk) << c.label;
  }
}

TEST(PresetFileTest, TruncatedOrCorruptedFilesEndInAnErrorNeverACrash) {
  TempFolder dir;
  Filled original;
  const std::string good = dir.File("good.xml");
  original.saveAs(Util::FilePath(String(good)), original.getData(), false);
  const std::string text = ReadText(good);
  const std::string cut = dir.File("cut.xml");
  size_t accepted = 0;
  // Starts with an empty file and cuts every seventh position. The bound leaves at least two
  // characters off, because losing just a final line break would still leave a complete document.
  for (size_t n = 0; n + 1 < text.size(); n += 7) {
    std::string damaged = text.substr(0, n);
    // As the step is odd, n alternates between even and odd: even lengths test a clean cut, odd
    // ones add stray bytes. The explicit length of 4 takes exactly the control byte, 0xFF, the
    // angle bracket and the quote.
    if (n % 2) damaged += std::string("\x01\xff<\"", 4);
    WriteText(cut, damaged);
    TestPresetFile f;
    try {
      f.readFile(Util::FilePath(String(cut)));
      ++accepted;
    } catch (const Exception::Base&) {
      // An exception outside the Exception::Base family is not caught here and would fail the
      // test.
      EXPECT_FALSE(f.storedOnDisk);
    }
  }
  EXPECT_EQ(0u, accepted);
  TestPresetFile missing;
  // A file that does not exist is an I/O error, not a parse error, so callers can tell the two
  // apart.
  EXPECT_THROW(missing.readFile(Util::FilePath(String(dir.File("none.xml")))), Util::Exception::FileIO);
}

TEST(PresetFileTest, FailedSaveLeavesTheOldFileWhole) {
  TempFolder dir;
  const std::string file = dir.File("keep.xml");
  Filled original;
  original.saveAs(Util::FilePath(String(file)), original.getData(), false);
  const std::string before = ReadText(file);
  // The temporary file can't be made: the save must fail before touching the file.
  ASSERT_EQ(0, mkdir((file + ".tmp~").c_str(), 0755));
  // Its content differs from that of Filled, so a save that did reach the file would show up in
  // the comparison of the text.
  TestPresetFile other;
  EXPECT_THROW(other.saveAs(Util::FilePath(String(file)), other.getData(), false), Util::Exception::FileIO);
  EXPECT_EQ(before, ReadText(file));
}

TEST(PresetFileTest, RenameAndRemove) {
  TempFolder dir;
  TestPresetFile f;
  f.rename(S("Never Saved"));  // not on disk: nothing happens
  EXPECT_TRUE(f.getName().IsEmpty());
  f.saveToFolder(Util::FolderPath(String(dir.Path())), false);
  // The file name is left to saveToFolder, so the test only checks that the resulting path begins
  // with the folder.
  EXPECT_EQ(0u, f.getPath().GetPathString().StdString().find(dir.Path()));
  f.saveAs(Util::FilePath(String(dir.File("A.xml"))), f.getData(), false);
  f.rename(S("B"));
  // rename takes the bare name; the file moves from A.xml to B.xml in the same folder, which the
  // two checks below confirm.
  EXPECT_EQ(S("B"), f.getName());
  EXPECT_TRUE(Util::File(Util::FilePath(String(dir.File("B.xml")))).Exists());
  EXPECT_FALSE(Util::File(Util::FilePath(String(dir.File("A.xml")))).Exists());
  f.remove();
  EXPECT_TRUE(f.removed);
  EXPECT_TRUE(f.getPath().IsEmpty());

  TestPresetFile gone;
  gone.saveAs(Util::FilePath(String(dir.File("C.xml"))), gone.getData(), false);
  // Deleted behind the preset's back, so that remove finds nothing and has to report it.
  std::remove(dir.File("C.xml").c_str());
  try {
    gone.remove();
    ADD_FAILURE() << "removed a missing file";
  } catch (const Util::Exception::FileIO& e) {
    EXPECT_EQ(0u, e.Message().StdString().find("Error removing preset " + dir.File("C.xml") + ": "));
  }
  // A failed removal leaves the object as it was: not marked as removed and still holding its
  // path.
  EXPECT_FALSE(gone.removed);
  EXPECT_FALSE(gone.getPath().IsEmpty());
}

TEST(PresetFileTest, DisabledCategoriesAndUnknownParamsAreLeftAlone) {
  TempFolder dir;
  const std::string file = dir.File("p.xml");
  // Preset version 0 and a root without PluginBuild are both accepted; only a version above 1 is
  // refused.
  WriteText(file, Doc("<Tavro7App PresetVer=\"0\" PluginVer=\"7000\">",
                      "<EQ Enabled=\"1\"><Param ElementID=\"Equalizer\" ParamID=\"Gain\" Value=\"7\"/>"
                      "<Param ElementID=\"Nobody\" ParamID=\"Gain\" Value=\"1\"/></EQ>"
                      "<Global Enabled=\"0\"><Param ElementID=\"Global\" ParamID=\"Mode\" Value=\"4\"/>"
                      "<ExtraBytes ElementID=\"ElementChain\" Data=\"\"/></Global></Tavro7App>"));
  TestPresetFile f;
  // Must come before readFile: a category that is disabled at that moment is skipped, so the 7 in
  // the file never replaces the default of 0.5.
  f.setCategoryEnabled(S("EQ"), false);
  f.readFile(Util::FilePath(String(file)));
  float gain = 0;
  f.getFloatParam(S("Equalizer"), S("Gain"), gain);
  EXPECT_FLOAT_EQ(0.5f, gain);  // EQ was disabled before reading
  // The file says Enabled="1" for EQ, yet reading does not switch it back on.
  EXPECT_FALSE(f.isCategoryEnabled(S("EQ")));
  uint32_t mode = 0;
  f.getUIntParam(S("Global"), S("Mode"), mode);
  // The opposite case: Global was enabled before reading, so its parameter is taken over although
  // the file marks the category as disabled.
  EXPECT_EQ(4u, mode);
  EXPECT_FALSE(f.isCategoryEnabled(S("Global")));  // read as "0"
  EXPECT_TRUE(f.getData().extraBytes.at(S("ElementChain")).bytes.empty());
}

// A state record whose category the file does not hold is left out alone:
// the records after it (in element order) are written and read back.
TEST(PresetFileTest, AStateRecordOfACategoryNotInTheFileLeavesTheOthersWritten) {
  TempFolder dir;
  TestPresetFile f;
  // A copy, since saveAs writes the data passed to it; the preset's own data stays as it was.
  Preset::PresetData d = f.getData();
  // Keys sort as "Chain Analyzer", "ElementChain", "Zeta Module", so the record that can't be
  // written comes first. Its category, Meters, has no element in the file, which holds only EQ and
  // Global.
  d.extraBytes[S("Chain Analyzer")].bytes = {9, 9};
  d.extraBytes[S("Chain Analyzer")].category = S("Meters");
  d.extraBytes[S("ElementChain")].bytes = {1, 2, 3};
  d.extraBytes[S("Zeta Module")].bytes = {4, 5};
  d.extraBytes[S("Zeta Module")].category = S("EQ");
  const std::string file = dir.File("p.xml");
  f.saveAs(Util::FilePath(String(file)), d, false);
  TestPresetFile back;
  back.readFile(Util::FilePath(String(file)));
  const auto& read = back.getData().extraBytes;
  ASSERT_TRUE(read.count(S("ElementChain")));
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), read.at(S("ElementChain")).bytes);
  // This record comes after the one left out, so it would be missing if the writer stopped at the
  // first record it can't place.
  ASSERT_TRUE(read.count(S("Zeta Module"))) << ReadText(file);
  EXPECT_EQ((std::vector<uint8_t>{4, 5}), read.at(S("Zeta Module")).bytes);
  EXPECT_EQ(std::string::npos, ReadText(file).find("Chain Analyzer"));
}
