#include "ui/core/LayoutFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <tinyxml.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TsBase/Util/GeometryBound.h"
#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/Window.h"
#include "ui/core/WindowFactory.h"
#include "ui/core/tests/ScratchResources.h"

namespace {

using UI::LayoutFile;
using UI::Rect;

std::vector<std::string>* g_log = nullptr;

void note(const std::string& line) {
  if (g_log) g_log->push_back(line);
}

// A window that logs what layouts do to it. It declares "Alpha" before
// "Zeta", so declaration order and name order agree; "Mid" comes last.
class Probe : public UI::Window {
 public:
  Probe(UI::Frame* frame, UI::Window* parent, const String& name) : UI::Window(frame, parent, name) {
    addProperty<unsigned>("Alpha", "Color", 0u);
    addProperty<int>("Zeta", "Int", 0);
    addProperty<String>("Mid", "String", String(""));
    for (const char* p : {"Alpha", "Zeta", "Mid"}) {
      const std::string property = p;
      getPropertyChangedSignal(p).connect(this, [this, property]() {
        // What the other properties hold when this one's signal fires.
        note(getName().StdString() + "." + property + " zeta=" +
             std::to_string(getProperty<int>("Zeta").value_or(-1)) +
             " alpha=" + String("%1").Arg(getProperty<unsigned>("Alpha").value_or(0u), 16).StdString());
      });
    }
  }
  void OnLayoutLoaded() override { note("loaded " + getName().StdString()); }
  void onMetricChanged(unsigned index, int value) override {
    note(getName().StdString() + ".metric" + std::to_string(index) + "=" + std::to_string(value));
  }
};

// A probe type whose creator gives up after a few hundred windows, so that
// a layout that multiplies its windows ends quickly instead of filling memory.
class CountedProbe : public Probe {
 public:
  using Probe::Probe;
  static int made;
  static UI::Window* Create(UI::Frame* frame, UI::Window* parent, const String& name) {
    if (++made > 300) return nullptr;
    return new CountedProbe(frame, parent, name);
  }
};
int CountedProbe::made = 0;

// A window that makes its children "P" and "Q" (probes) only when asked.
class Later : public UI::Window, public UI::LayoutDeferredChildren {
 public:
  Later(UI::Frame* frame, UI::Window* parent, const String& name) : UI::Window(frame, parent, name) {}
  void makeDeferredChildren() override {
    if (made) return;
    made = true;
    for (const char* n : {"P", "Q"}) (new Probe(getFrame(), this, n))->setDynamicLayout(LayoutAlwaysSaved);
    LayoutFile::readKeptChildren(getFrame(), this, *this);
  }
  bool made = false;
};

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class LayoutFileTest : public ::testing::Test {
 protected:
  LayoutFileTest()
      : canvas("LayoutFileTest", 1, 1, String(""), String("UI/Layout")),
        frame(&canvas, UI::Point(0, 0), Rect(0, 799, 0, 599)) {
    canvas.getWindowFactory()->registerType<Probe>("Probe");
    canvas.getWindowFactory()->registerType("CountedProbe", &CountedProbe::Create, typeid(CountedProbe));
    CountedProbe::made = 0;
    root.reset(new Probe(&frame, nullptr, "Root"));
    a = new Probe(&frame, root.get(), "A");
    a1 = new Probe(&frame, a, "A1");
    new Probe(&frame, a1, "A1x");
    b = new Probe(&frame, root.get(), "B");
    char pattern[] = "/tmp/TsUiLayoutXXXXXX";
    if (mkdtemp(pattern)) disk = pattern;
    g_log = &log;
    LayoutFile::setDiagnosticSink([this](const String& text) { diagnostics.push_back(text.StdString()); });
  }
  ~LayoutFileTest() override {
    LayoutFile::setDiagnosticSink(nullptr);
    g_log = nullptr;
    root.reset();
    if (!disk.empty()) std::system(("rm -rf '" + disk + "'").c_str());
  }

  // Writes a layout with the document's root element around the body.
  std::string writeDisk(const std::string& name, const std::string& body,
                        const std::string& rootElement = "TsCanvasLayout-1") {
    const std::string path = disk + "/" + name;
    std::ofstream(path) << "<?xml version=\"1.0\" standalone=\"yes\" ?>\n<" << rootElement << body << "</"
                        << rootElement << ">\n";
    return path;
  }
  bool loadFile(const std::string& path) { return LayoutFile::loadLayoutFileAndNotify(path.c_str(), &frame, root.get()); }
  bool logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
  bool diagnosed(const std::string& text) const {
    return std::find(diagnostics.begin(), diagnostics.end(), text) != diagnostics.end();
  }
  void stage(UI::Window* w, const char* name, const char* type, const char* value) {
    canvas.getPropertySerializer().deserializeProperty(*w, name, type, value).fire();
  }

  UI::Canvas canvas;
  UI::Frame frame;
  UITest::ScratchResources resources;  // after the canvas, which resets the override folder
  std::unique_ptr<Probe> root;
  Probe* a = nullptr;
  Probe* a1 = nullptr;
  Probe* b = nullptr;
  std::string disk;
  std::vector<std::string> log;
  std::vector<std::string> diagnostics;
};

TEST_F(LayoutFileTest, LoadAppliesTheTree) {
  const std::string path = writeDisk("tree.layout", R"(>
  <Child Name="A" X=" +10" Y="20" Width="30" Height="40" Metric0="5" Metric2="7">
    <Property Name="Zeta" Type="Int" Value="3"/>
    <Property Name="Alpha" Type="Color" Value="FF8000"/>
    <Property Name="Mid" Type="Int" Value="4"/>
    <Property Name="Nope" Type="Int" Value="4"/>
    <Child X="1" Hidden="true">A1</Child>
    <Child Name="A1x"/>
    <Whatever/>
  </Child>
  <Child Name="B" Layout="Elsewhere" Metric0="9"><Property Name="Zeta" Type="Int" Value="8"/></Child>
  <NewChild Name="N" Type="Probe" X="2" Y="3" Width="4" Height="5"/>
  <NewChild Name="Bad" Type="Unknown"/>
  <NewChild Name="Untyped"/>
  <Bogus/>
)");
  const Rect bRect = b->getRect();
  ASSERT_TRUE(loadFile(path));

  EXPECT_EQ(a->getRect(), Rect(10, 39, 20, 59));
  EXPECT_EQ(a->getLayoutRect(), Rect(10, 39, 20, 59));
  ASSERT_EQ(a->getMetrics().size(), 1u) << "metrics stop at the first gap";
  EXPECT_EQ(a->getMetrics()[0], 5);
  EXPECT_TRUE(logged("A.metric0=5"));
  EXPECT_EQ(a->getProperty<int>("Zeta"), checked_value<int>(3));
  EXPECT_EQ(a->getProperty<unsigned>("Alpha"), checked_value<unsigned>(0xFFFF8000u));

  // Name from the element's text; missing size attributes read as 0.
  EXPECT_EQ(a1->getRect(), Rect(1, 0, 0, -1));
  EXPECT_FALSE(a1->isVisible());
  EXPECT_TRUE(a1->isHiddenByLayout());

  // Without "X": rectangle, "Layout" and metrics untouched, properties applied.
  EXPECT_EQ(b->getRect(), bRect);
  EXPECT_TRUE(b->getLayoutName().IsEmpty());
  EXPECT_TRUE(b->getMetrics().empty());
  EXPECT_EQ(b->getProperty<int>("Zeta"), checked_value<int>(8));

  UI::Window* made = root->findChild("N");
  ASSERT_TRUE(made);
  EXPECT_TRUE(dynamic_cast<Probe*>(made));
  EXPECT_TRUE(made->isCreatedByFactory());
  EXPECT_EQ(made->getDynamicLayout(), UI::Window::LayoutFactoryMade);
  EXPECT_EQ(made->getRect(), Rect(2, 5, 3, 7));
  EXPECT_FALSE(root->findChild("Bad"));
  EXPECT_FALSE(root->findChild("Untyped"));

  EXPECT_TRUE(diagnosed("Child A1x not found")) << "a grandchild is not a direct child";
  EXPECT_TRUE(diagnosed("Could not create child Bad of type Unknown"));
  EXPECT_TRUE(diagnosed("Unknown element \"Bogus\""));
  EXPECT_TRUE(diagnosed("Unhandled property type \"Int\""));  // "Mid" is a String, "Nope" absent
  EXPECT_FALSE(diagnosed("Unknown element \"Whatever\""));

  // Values first, then signals in declaration order; windows report loaded
  // after their subtree, the root last.
  const std::vector<std::string> expected = {
      "A.metric0=5",     "loaded A1",        "A.Alpha zeta=3 alpha=FFFF8000", "A.Zeta zeta=3 alpha=FFFF8000",
      "loaded A",        "B.Zeta zeta=8 alpha=0", "loaded B",              "loaded N",
      "loaded Root"};
  EXPECT_EQ(log, expected);
}

// Positions, sizes, metrics and property numbers at the ends of int: each is
// held to the geometry bound, so the window's edges are computed without
// overflow and stay what a window can be.
TEST_F(LayoutFileTest, GeometryMetricsAndPropertyNumbersAreHeldToTheBound) {
  const uint64_t before = Util::geometryBoundActions();
  ASSERT_TRUE(loadFile(writeDisk("far.layout", R"(>
  <Child Name="A" X="2147483647" Y="-2147483648" Width="2147483647" Height="2147483647" Metric0="-2147483648">
    <Property Name="Zeta" Type="Int" Value="2147483647"/>
  </Child>
  <Child Name="B" X="-2147483648" Y="2147483647" Width="-2147483648" Height="10"/>
  <NewChild Name="N" Type="Probe" X="100000" Y="0" Width="60000" Height="40000"/>
)")));
  EXPECT_EQ(a->getRect(), Rect(32767, 65533, -32767, -1));
  EXPECT_EQ(a->getLayoutRect(), Rect(32767, 65533, -32767, -1));
  ASSERT_EQ(a->getMetrics().size(), 1u);
  EXPECT_EQ(a->getMetrics()[0], -32767);
  EXPECT_EQ(a->getProperty<int>("Zeta"), checked_value<int>(32767));
  EXPECT_EQ(b->getRect(), Rect(-32767, -65535, 32767, 32776));
  UI::Window* made = root->findChild("N");
  ASSERT_TRUE(made);
  EXPECT_EQ(made->getRect(), Rect(32767, 65533, 0, 32766));
  // Each number the bound changed is counted: five of A's attributes and its
  // property, three of B's and three of N's.
  EXPECT_EQ(12u, Util::geometryBoundActions() - before);
}

// Probes of distinct classes, so that the factory can tell each type name
// of a layout from the window it made.
template <int N>
class TypedProbe : public Probe {
 public:
  using Probe::Probe;
};

template <int... N>
bool registerTypedProbe(UI::WindowFactory& factory, const String& name, int index,
                        std::integer_sequence<int, N...>) {
  bool done = false;
  ((index == N ? (done = factory.registerType<TypedProbe<N>>(name)) : false), ...);
  return done;
}

// Registers a type name of a layout, unless the factory knows it.
void registerLayoutType(UI::WindowFactory& factory, const String& name) {
  static int next = 0;
  if (factory.isRegistered(name)) return;
  ASSERT_TRUE(registerTypedProbe(factory, name, next++, std::make_integer_sequence<int, 64>())) << name.StdString();
}

// Builds, for every "Child" and "NewChild" of a layout element, the window
// the element names (a probe, made by the factory for a "NewChild"), so that
// loading the layout reaches every element's geometry and properties.
void mirrorLayout(UI::Frame& frame, UI::Window* parent, const TiXmlElement* element) {
  for (const TiXmlElement* e = element->FirstChildElement(); e; e = e->NextSiblingElement()) {
    const std::string kind = e->Value();
    const char* name = e->Attribute("Name");
    if (!name || (kind != "Child" && kind != "NewChild")) continue;
    UI::Window* window = nullptr;
    if (kind == "Child") {
      window = new Probe(&frame, parent, name);
    } else {
      UI::WindowFactory& factory = *frame.getCanvas()->getWindowFactory();
      const char* type = e->Attribute("Type");
      ASSERT_TRUE(type) << name;
      registerLayoutType(factory, String(type));
      window = factory.create(type, &frame, parent, name);
      ASSERT_TRUE(window) << type;
      window->setCreatedByFactory(true);
    }
    mirrorLayout(frame, window, e);
  }
}

// The layouts that ship: loading each one through the readers changes no
// number, so the bound never hides a value of theirs.
TEST_F(LayoutFileTest, ShippedLayoutsNeedNoBound) {
  const std::string folder = std::string(TAVRO_SHARED_RESOURCES) + "/UI/Layout";
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.path().extension() == ".layout") paths.push_back(entry.path().string());
  std::sort(paths.begin(), paths.end());
  ASSERT_GE(paths.size(), 50u);
  size_t elements = 0;
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    TiXmlDocument document;
    ASSERT_TRUE(document.LoadFile(path.c_str()));
    const TiXmlElement* top = document.RootElement();
    ASSERT_TRUE(top);
    std::unique_ptr<Probe> shipped(new Probe(&frame, nullptr, "Shipped"));
    mirrorLayout(frame, shipped.get(), top);
    elements += shipped->getChildCount();
    diagnostics.clear();
    const uint64_t before = Util::geometryBoundActions();
    EXPECT_TRUE(LayoutFile::loadLayoutFromFile(path.c_str(), &frame, shipped.get()));
    EXPECT_EQ(0u, Util::geometryBoundActions() - before);
    // Every window was there to take its geometry and properties.
    for (const std::string& d : diagnostics) EXPECT_EQ(std::string::npos, d.find("not found")) << d;
  }
  EXPECT_GT(elements, 100u);
}

TEST_F(LayoutFileTest, HiddenAttributeRules) {
  ASSERT_TRUE(loadFile(writeDisk("hide.layout", R"(><Child Name="A" Hidden="true"/>)")));
  EXPECT_FALSE(a->isVisible());
  ASSERT_TRUE(loadFile(writeDisk("false.layout", R"(><Child Name="A" Hidden="false"/>)")));
  EXPECT_FALSE(a->isVisible()) << "\"false\" leaves a window hidden by a layout hidden";
  EXPECT_TRUE(a->isHiddenByLayout());
  ASSERT_TRUE(loadFile(writeDisk("show.layout", R"(><Child Name="A"/>)")));
  EXPECT_TRUE(a->isVisible());
  EXPECT_FALSE(a->isHiddenByLayout());
  // A window hidden by code is not shown by a layout without "Hidden".
  b->hide();
  ASSERT_TRUE(loadFile(writeDisk("b.layout", R"(><Child Name="B" X="0"/>)")));
  EXPECT_FALSE(b->isVisible());
}

TEST_F(LayoutFileTest, RootAttributesAndRootPropertiesApplyOneByOne) {
  ASSERT_TRUE(loadFile(writeDisk("root.layout", R"( X="5" Y="6" Width="70" Height="80" Metric0="1">
    <Property Name="Zeta" Type="Int" Value="2"/>
    <Property Name="Alpha" Type="Color" Value="00FF00.80"/>
  )")));
  EXPECT_EQ(root->getRect(), Rect(5, 74, 6, 85));
  const std::vector<std::string> expected = {"Root.metric0=1", "Root.Zeta zeta=2 alpha=0",
                                             "Root.Alpha zeta=2 alpha=8000FF00", "loaded Root"};
  EXPECT_EQ(log, expected);
}

TEST_F(LayoutFileTest, OtherDocumentTypesAndBrokenFilesAreRejected) {
  const Rect before = a->getRect();
  EXPECT_FALSE(loadFile(writeDisk("v2.layout", R"(><Child Name="A" X="1" Y="1" Width="1" Height="1"/>)",
                                  "TsCanvasLayout-2")));
  EXPECT_TRUE(diagnosed("Invalid document type: TsCanvasLayout-2"));
  EXPECT_EQ(a->getRect(), before);
  std::ofstream(disk + "/broken.layout") << "<TsCanvasLayout-1><Child";
  EXPECT_FALSE(loadFile(disk + "/broken.layout"));
  std::ofstream(disk + "/empty.layout");
  EXPECT_FALSE(loadFile(disk + "/empty.layout"));
  EXPECT_FALSE(loadFile(disk + "/missing.layout"));
  EXPECT_TRUE(diagnosed("File " + disk + "/missing.layout does not exist"));
  // Not well-formed, though TinyXML alone would take the unquoted value.
  EXPECT_FALSE(loadFile(writeDisk("unquoted.layout", R"(><Child Name="A" X=1 Y="1" Width="1" Height="1"/>)")));
  EXPECT_EQ(a->getRect(), before);
  EXPECT_TRUE(log.empty()) << "no OnLayoutLoaded after a failed load";
  EXPECT_EQ(LayoutFile::getDocumentType(), "TsCanvasLayout-1");
}

TEST_F(LayoutFileTest, ReferencedLayoutsComeFromTheResourceStore) {
  // The same name on disk and in the resources: a file read from disk takes
  // its references from the resources.
  const std::string sub = R"(<TsCanvasLayout-1 X="0" Y="0" Width="9" Height="9"><Child Name="A1" X="%X"/></TsCanvasLayout-1>)";
  std::string fromDisk = sub, fromStore = sub;
  fromDisk.replace(fromDisk.find("%X"), 2, "11");
  fromStore.replace(fromStore.find("%X"), 2, "22");
  std::system(("mkdir -p '" + disk + "/UI/Layout'").c_str());
  std::ofstream(disk + "/UI/Layout/Sub.layout") << fromDisk;
  resources.write("UI/Layout/Sub.layout", fromStore);
  writeDisk("UI/Layout/Main.layout",
            R"(><Child Name="A" X="1" Y="2" Width="3" Height="4" Layout="Sub" Metric0="3"><Property Name="Zeta" Type="Int" Value="1"/></Child>)");

  ASSERT_TRUE(LayoutFile::loadLayout(Util::FolderPath(disk.c_str()), "UI/Layout/Main.layout", &frame, root.get()));
  EXPECT_EQ(a1->getRect().left, 22);
  EXPECT_EQ(a->getRect(), Rect(0, 8, 0, 8)) << "the referenced root geometry replaces the element's";
  EXPECT_EQ(a->getLayoutName(), "Sub");
  EXPECT_EQ(a->getDynamicLayout(), UI::Window::LayoutOwnFile);
  EXPECT_EQ(a->getMetrics().size(), 1u);

  // A missing reference still names the window's own layout.
  ASSERT_TRUE(loadFile(writeDisk("ref.layout", R"(><Child Name="B" X="0" Layout="Gone"/>)")));
  EXPECT_EQ(b->getLayoutName(), "Gone");
  EXPECT_EQ(b->getDynamicLayout(), UI::Window::LayoutOwnFile);
  EXPECT_TRUE(diagnosed("Can't load media layout [UI/Layout/Gone.layout]. This is case-sensitive."));
}

// A resource layout read again applies again; one whose text changed, even
// to the same length, is read as it is now, and a broken one is refused.
TEST_F(LayoutFileTest, AResourceLayoutIsReadAsItsTextIsNow) {
  const auto load = [this]() {
    return LayoutFile::loadLayout(Util::FolderPath(), "UI/Layout/Res.layout", &frame, root.get());
  };
  const std::string good = R"(<TsCanvasLayout-1><Child Name="A" X="5" Y="0" Width="9" Height="9"/></TsCanvasLayout-1>)";
  resources.write("UI/Layout/Res.layout", good);
  ASSERT_TRUE(load());
  EXPECT_EQ(a->getRect().left, 5);
  a->setBounds(0, 0, 1, 1);
  ASSERT_TRUE(load());
  EXPECT_EQ(a->getRect().left, 5);

  std::string changed = good;
  changed.replace(changed.find("X=\"5\""), 5, "X=\"7\"");
  resources.write("UI/Layout/Res.layout", changed);
  ASSERT_TRUE(load());
  EXPECT_EQ(a->getRect().left, 7);

  std::string broken = good;
  broken.replace(broken.find("X=\"5\""), 5, "X= 7 ");  // same length, not well formed
  resources.write("UI/Layout/Res.layout", broken);
  diagnostics.clear();
  EXPECT_FALSE(load());
  EXPECT_EQ(diagnostics, std::vector<std::string>{"Can't load media layout [UI/Layout/Res.layout]. This is case-sensitive."});

  resources.write("UI/Layout/Res.layout", good);
  ASSERT_TRUE(load());
  EXPECT_EQ(a->getRect().left, 5);
}

TEST_F(LayoutFileTest, LayoutsThatIncludeThemselvesAreRefused) {
  // Directly: the root names its own file.
  resources.write("UI/Layout/Loop.layout", R"(<TsCanvasLayout-1 Layout="Loop"><Child Name="A" X="1"/></TsCanvasLayout-1>)");
  EXPECT_TRUE(LayoutFile::loadLayout(Util::FolderPath(), "UI/Layout/Loop.layout", &frame, root.get()));
  EXPECT_EQ(root->getLayoutName(), "Loop");
  EXPECT_EQ(a->getRect().left, 1);
  EXPECT_TRUE(diagnosed("Layout UI/Layout/Loop.layout includes itself: UI/Layout/Loop.layout -> UI/Layout/Loop.layout"));
  EXPECT_EQ(std::count(log.begin(), log.end(), "loaded A"), 1) << "the file was read once";

  // Through another file, also when the outer one comes from disk.
  diagnostics.clear();
  resources.write("UI/Layout/P.layout", R"(<TsCanvasLayout-1><Child Name="A" X="2" Layout="Q"/></TsCanvasLayout-1>)");
  resources.write("UI/Layout/Q.layout", R"(<TsCanvasLayout-1><Child Name="A1" X="3" Layout="P"/></TsCanvasLayout-1>)");
  EXPECT_TRUE(LayoutFile::loadLayout(Util::FolderPath(), "UI/Layout/P.layout", &frame, root.get()));
  EXPECT_EQ(a1->getRect().left, 3);
  EXPECT_TRUE(diagnosed("Layout UI/Layout/P.layout includes itself: UI/Layout/P.layout -> UI/Layout/Q.layout -> "
                        "UI/Layout/P.layout"));

  // Two children that each include the file around them: refused at once,
  // instead of doubling the windows at every level.
  diagnostics.clear();
  resources.write("UI/Layout/Twice.layout",
                  R"(<TsCanvasLayout-1><NewChild Name="N1" Type="CountedProbe" X="0" Layout="Twice"/>)"
                  R"(<NewChild Name="N2" Type="CountedProbe" X="0" Layout="Twice"/></TsCanvasLayout-1>)");
  const unsigned before = root->getChildCount();
  EXPECT_TRUE(LayoutFile::loadLayout(Util::FolderPath(), "UI/Layout/Twice.layout", &frame, root.get()));
  EXPECT_EQ(CountedProbe::made, 2);
  EXPECT_EQ(root->getChildCount(), before + 2);
  ASSERT_NE(root->findChild("N1"), nullptr);
  EXPECT_EQ(root->findChild("N1")->getChildCount(), 0u);
  EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(),
                       "Layout UI/Layout/Twice.layout includes itself: UI/Layout/Twice.layout -> UI/Layout/Twice.layout"),
            2);
  for (const std::string& d : diagnostics) EXPECT_EQ(d.find("nest deeper"), std::string::npos) << d;

  // A layout may still be used by several windows side by side.
  diagnostics.clear();
  resources.write("UI/Layout/Leaf.layout", R"(<TsCanvasLayout-1><Property Name="Zeta" Type="Int" Value="7"/></TsCanvasLayout-1>)");
  resources.write("UI/Layout/Both.layout", R"(<TsCanvasLayout-1><Child Name="A" X="0" Layout="Leaf"/>)"
                                           R"(<Child Name="B" X="0" Layout="Leaf"/></TsCanvasLayout-1>)");
  EXPECT_TRUE(LayoutFile::loadLayout(Util::FolderPath(), "UI/Layout/Both.layout", &frame, root.get()));
  EXPECT_TRUE(diagnostics.empty());
  EXPECT_EQ(a->getProperty<int>("Zeta").value_or(0), 7);
  EXPECT_EQ(b->getProperty<int>("Zeta").value_or(0), 7);
}

TEST_F(LayoutFileTest, LoadingALayoutTwiceMakesItsNewWindowsOnce) {
  const std::string path =
      writeDisk("one.layout", R"(><NewChild Name="New" Type="Probe" X="5" Y="0" Width="10" Height="10">)"
                              R"(<NewChild Name="Inner" Type="Probe" X="1"/></NewChild>)");
  const unsigned before = root->getChildCount();
  ASSERT_TRUE(loadFile(path));
  ASSERT_TRUE(loadFile(path));
  EXPECT_EQ(root->getChildCount(), before + 1);
  UI::Window* made = root->findChild("New");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->getChildCount(), 1u);
  EXPECT_EQ(made->getRect().left, 5);
  // A window of that name that the layout did not make, or of another type,
  // is not taken for it.
  const std::string other = writeDisk("other.layout", R"(><NewChild Name="B" Type="Probe" X="0"/>)");
  ASSERT_TRUE(loadFile(other));
  EXPECT_EQ(root->getChildCount(), before + 2);
}

// Children made after the layout was read get what the layout said, in its
// order, as if they had been there; a reading repeated before then keeps one
// placement per child, and a name that never comes is reported when the
// window makes its children.
TEST_F(LayoutFileTest, AWindowThatMakesItsChildrenLaterGetsTheLayoutThen) {
  Later* later = new Later(&frame, root.get(), "Later");
  const std::string first = writeDisk("later1.layout", R"(><Child Name="Later" X="0" Y="0" Width="50" Height="50">
    <Child Name="P" X="1" Y="2" Width="3" Height="4"/>
    <Child Name="Q" X="9" Y="9" Width="9" Height="9"/>
    <Child Name="Q" X="8" Hidden="true" Metric0="6"><Property Name="Zeta" Type="Int" Value="5"/></Child>
    <Child Name="Never" X="1"/>
  </Child>)");
  const std::string second = writeDisk("later2.layout", R"(><Child Name="Later">
    <Child Name="P" X="10" Y="20" Width="30" Height="40"/>
    <Child Name="Q" X="5" Y="6" Width="7" Height="8"/>
  </Child>)");
  ASSERT_TRUE(loadFile(first));
  ASSERT_TRUE(loadFile(second));
  ASSERT_TRUE(loadFile(second));
  EXPECT_FALSE(later->made);
  EXPECT_TRUE(diagnostics.empty()) << diagnostics.front();
  // The last placement of P and of Q; Q's element that does more than place
  // it stays in its place.
  EXPECT_EQ(later->keptElementCount(), 4u);

  log.clear();
  later->makeDeferredChildren();
  UI::Window* p = later->findChild("P");
  UI::Window* q = later->findChild("Q");
  ASSERT_TRUE(p && q);
  EXPECT_EQ(p->getRect(), Rect(10, 39, 20, 59));
  EXPECT_EQ(q->getRect(), Rect(5, 11, 6, 13));
  EXPECT_TRUE(q->isVisible()) << "the last element, without Hidden, shows it again";
  EXPECT_EQ(q->getMetrics(), std::vector<int>{6});
  EXPECT_EQ(q->getProperty<int>("Zeta"), checked_value<int>(5));
  EXPECT_EQ(log, (std::vector<std::string>{"Q.metric0=6", "Q.Zeta zeta=5 alpha=0", "loaded Q", "loaded P", "loaded Q"}));
  EXPECT_EQ(diagnostics, std::vector<std::string>{"Child Never not found"});
  EXPECT_EQ(later->keptElementCount(), 0u);

  // Once made, a missing child is reported at once and nothing is kept.
  diagnostics.clear();
  ASSERT_TRUE(loadFile(first));
  EXPECT_EQ(diagnostics, std::vector<std::string>{"Child Never not found"});
  EXPECT_EQ(later->keptElementCount(), 0u);
}

// A window that makes its children one at a time reads each child's kept
// elements as that child comes, in their order; the others stay kept until
// their child comes, and none is reported missing meanwhile.
TEST_F(LayoutFileTest, AChildMadeAloneGetsOnlyItsOwnKeptElements) {
  Later* later = new Later(&frame, root.get(), "Later");
  ASSERT_TRUE(loadFile(writeDisk("one.layout", R"(><Child Name="Later" X="0" Y="0" Width="50" Height="50">
    <Child Name="P" X="1" Y="2" Width="3" Height="4"/>
    <Child Name="Q" X="9" Y="9" Width="9" Height="9"/>
    <Child Name="P" X="8" Y="2" Width="3" Height="4" Metric0="6"><Property Name="Zeta" Type="Int" Value="5"/></Child>
  </Child>)")));
  ASSERT_EQ(later->keptElementCount(), 3u);

  log.clear();
  UI::Window* p = new Probe(&frame, later, "P");
  LayoutFile::readKeptChild(&frame, later, *later, String("P"));
  EXPECT_EQ(p->getRect(), Rect(8, 10, 2, 5)) << "the later element moves it on";
  EXPECT_EQ(p->getMetrics(), std::vector<int>{6});
  EXPECT_EQ(p->getProperty<int>("Zeta"), checked_value<int>(5));
  EXPECT_EQ(log, (std::vector<std::string>{"loaded P", "P.metric0=6", "P.Zeta zeta=5 alpha=0", "loaded P"}));
  EXPECT_EQ(later->keptElementCount(), 1u) << "Q's element waits for Q";
  // A name with nothing kept reads nothing.
  log.clear();
  LayoutFile::readKeptChild(&frame, later, *later, String("P"));
  EXPECT_TRUE(log.empty());

  UI::Window* q = new Probe(&frame, later, "Q");
  LayoutFile::readKeptChild(&frame, later, *later, String("Q"));
  EXPECT_EQ(q->getRect(), Rect(9, 17, 9, 17));
  EXPECT_EQ(later->keptElementCount(), 0u);
  EXPECT_TRUE(diagnostics.empty()) << diagnostics.front();
}

// A layout written from such a window, or from above it, holds its children.
TEST_F(LayoutFileTest, SavingMakesTheChildrenOfAWindowThatMakesThemLater) {
  Later* later = new Later(&frame, root.get(), "Later");
  later->setDynamicLayout(UI::Window::LayoutFactoryMade);
  Later* other = new Later(&frame, root.get(), "Other");
  ASSERT_TRUE(loadFile(writeDisk("later.layout", R"(><Child Name="Later"><Child Name="P" X="1" Y="2" Width="3" Height="4"/></Child>)")));
  ASSERT_FALSE(later->made);
  const Util::FolderPath folder(disk.c_str());
  std::system(("mkdir -p '" + disk + "/UI/Layout'").c_str());
  const auto namesIn = [this](const char* file, const char* parent) {
    std::vector<std::string> names;
    TiXmlDocument doc;
    if (!doc.LoadFile((disk + "/UI/Layout/" + file).c_str())) return names;
    const TiXmlElement* top = doc.RootElement();
    if (parent)
      for (top = top->FirstChildElement(); top && std::string(top->Attribute("Name")) != parent;)
        top = top->NextSiblingElement();
    for (const TiXmlElement* e = top ? top->FirstChildElement() : nullptr; e; e = e->NextSiblingElement())
      names.push_back(e->Attribute("Name"));
    return names;
  };

  ASSERT_TRUE(LayoutFile::saveLayout(folder, "UI/Layout/All.layout", &frame, root.get(), false));
  EXPECT_TRUE(later->made);
  EXPECT_EQ(later->findChild("P")->getRect(), Rect(1, 3, 2, 5));
  EXPECT_EQ(namesIn("All.layout", "Later"), (std::vector<std::string>{"P", "Q"}));

  ASSERT_TRUE(LayoutFile::saveLayout(folder, "UI/Layout/Other.layout", &frame, other, false));
  EXPECT_TRUE(other->made);
  EXPECT_EQ(namesIn("Other.layout", nullptr), (std::vector<std::string>{"P", "Q"}));
}

TEST_F(LayoutFileTest, SaveWritesWhatLoadReads) {
  a->setBounds(1, 2, 3, 4);
  stage(a, "Zeta", "Int", "7");
  stage(a, "Alpha", "Color", "123456");
  stage(a, "Mid", "String", "m");
  a1->setDynamicLayout(UI::Window::LayoutFactoryMade);
  a1->setHiddenByLayout(true);
  a1->setBounds(5, 6, 7, 8);
  UI::Window* made = canvas.getWindowFactory()->create("Probe", &frame, a, "Made");
  ASSERT_TRUE(made);
  made->setBounds(0, 0, 2, 2);
  new Probe(&frame, b, "Deep");  // code-made, no children: a bare reference, pruned
  UI::Window* own = new Probe(&frame, root.get(), "Own");
  own->setLayoutName("OwnFile");
  new Probe(&frame, own, "Inner");

  const Util::FolderPath folder(disk.c_str());
  std::system(("mkdir -p '" + disk + "/UI/Layout'").c_str());
  ASSERT_TRUE(LayoutFile::saveLayout(folder, "UI/Layout/Saved.layout", &frame, root.get(), false));

  TiXmlDocument doc;
  ASSERT_TRUE(doc.LoadFile((disk + "/UI/Layout/Saved.layout").c_str()));
  const TiXmlElement* top = doc.RootElement();
  ASSERT_TRUE(top);
  EXPECT_STREQ(top->Value(), "TsCanvasLayout-1");
  EXPECT_FALSE(top->Attribute("X")) << "no root attributes asked for";

  const TiXmlElement* ea = top->FirstChildElement("Child");
  ASSERT_TRUE(ea);
  EXPECT_STREQ(ea->Attribute("Name"), "A");
  EXPECT_STREQ(ea->Attribute("X"), "1");
  EXPECT_STREQ(ea->Attribute("Height"), "4");
  std::vector<std::string> names;
  for (const TiXmlElement* p = ea->FirstChildElement("Property"); p; p = p->NextSiblingElement("Property"))
    names.push_back(std::string(p->Attribute("Name")) + "=" + p->Attribute("Value"));
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha=123456", "Mid=m", "Zeta=7"}));

  const TiXmlElement* ea1 = ea->FirstChildElement("Child");
  ASSERT_TRUE(ea1);
  EXPECT_STREQ(ea1->Attribute("Name"), "A1");
  EXPECT_STREQ(ea1->Attribute("Hidden"), "true");
  EXPECT_TRUE(ea1->FirstChildElement("Child") == nullptr) << "A1x is a bare reference without children";
  const TiXmlElement* emade = ea->FirstChildElement("NewChild");
  ASSERT_TRUE(emade);
  EXPECT_STREQ(emade->Attribute("Type"), "Probe");

  // B is top level of the save: kept; its code-made child was pruned.
  const TiXmlElement* eb = ea->NextSiblingElement("Child");
  ASSERT_TRUE(eb);
  EXPECT_STREQ(eb->Attribute("Name"), "B");
  EXPECT_FALSE(eb->FirstChildElement());
  const TiXmlElement* eown = eb->NextSiblingElement("Child");
  ASSERT_TRUE(eown);
  EXPECT_STREQ(eown->Attribute("Layout"), "OwnFile");
  EXPECT_FALSE(eown->FirstChildElement()) << "the subtree went to its own file";
  const std::string ownFile = readText(disk + "/UI/Layout/OwnFile.layout");
  EXPECT_NE(ownFile.find("Inner"), std::string::npos);

  // Read back into a fresh tree: the same state.
  a->setBounds(0, 0, 1, 1);
  a1->setHiddenByLayout(false);
  a1->show();
  ASSERT_TRUE(LayoutFile::loadLayoutFromFile((disk + "/UI/Layout/Saved.layout").c_str(), &frame, root.get()));
  EXPECT_EQ(a->getRect(), Rect(1, 3, 2, 5));
  EXPECT_FALSE(a1->isVisible());
  EXPECT_EQ(a1->getRect(), Rect(5, 11, 6, 13));
}

TEST_F(LayoutFileTest, SaveMakesTheFoldersBelowTheBaseFolderForItsOwnAndItsChildrensFiles) {
  // A fresh base folder: no layout folder, no sub-folder for a child's key.
  UI::Window* own = new Probe(&frame, a, "Own");
  own->setLayoutName("Panels/Own");
  new Probe(&frame, own, "Inner");
  ASSERT_TRUE(LayoutFile::saveLayout(Util::FolderPath(disk.c_str()), "UI/Layout/Main.layout", &frame, root.get(),
                                     false));
  TiXmlDocument main, child;
  EXPECT_TRUE(main.LoadFile((disk + "/UI/Layout/Main.layout").c_str()));
  ASSERT_TRUE(child.LoadFile((disk + "/UI/Layout/Panels/Own.layout").c_str()));
  EXPECT_NE(std::string(readText(disk + "/UI/Layout/Panels/Own.layout")).find("Inner"), std::string::npos);
}

TEST_F(LayoutFileTest, AChildsOwnFileThatCannotBeWrittenFailsTheSave) {
  UI::Window* own = new Probe(&frame, root.get(), "Own");
  own->setLayoutName("Own");
  new Probe(&frame, own, "Inner");
  // A folder where the child's file should be.
  std::system(("mkdir -p '" + disk + "/UI/Layout/Own.layout'").c_str());
  EXPECT_FALSE(LayoutFile::saveLayout(Util::FolderPath(disk.c_str()), "UI/Layout/Main.layout", &frame, root.get(),
                                      false));
  EXPECT_TRUE(diagnosed("Can't save XML file " + disk + "/UI/Layout/Own.layout"));
  // The including file itself is still written.
  TiXmlDocument main;
  EXPECT_TRUE(main.LoadFile((disk + "/UI/Layout/Main.layout").c_str()));
}

TEST_F(LayoutFileTest, SaveRefusesUnusablePaths) {
  EXPECT_FALSE(LayoutFile::saveLayout(Util::FolderPath(), "UI/Layout/X.layout", &frame, root.get(), true));
  EXPECT_FALSE(LayoutFile::saveLayout(Util::FolderPath(disk.c_str()), "../escape.layout", &frame, root.get(), true));
  // A base folder that does not exist is never made.
  const std::string missing = disk + "/no/such/folder";
  EXPECT_FALSE(LayoutFile::saveLayout(Util::FolderPath(missing.c_str()), "X.layout", &frame, root.get(), true));
  EXPECT_TRUE(diagnosed("Can't save XML file " + missing + "/X.layout"));
  struct stat st;
  EXPECT_NE(::stat((disk + "/no").c_str(), &st), 0);
  // A file where a folder of the path should be.
  std::ofstream(disk + "/UI") << "not a folder";
  EXPECT_FALSE(LayoutFile::saveLayout(Util::FolderPath(disk.c_str()), "UI/Layout/X.layout", &frame, root.get(), true));
  EXPECT_TRUE(diagnosed("Can't save XML file " + disk + "/UI/Layout/X.layout"));
  // With root attributes the root's geometry goes onto the root element.
  root->setBounds(3, 4, 5, 6);
  ASSERT_TRUE(LayoutFile::saveLayout(Util::FolderPath(disk.c_str()), "root.layout", &frame, root.get(), true));
  TiXmlDocument doc;
  ASSERT_TRUE(doc.LoadFile((disk + "/root.layout").c_str()));
  EXPECT_STREQ(doc.RootElement()->Attribute("Width"), "5");
}

}  // namespace

namespace {

TEST_F(LayoutFileTest, FrameLevelLayoutsPlaceTopLevelWindows) {
  const std::string path = writeDisk("frame.layout", R"( X="1" Y="1" Width="1" Height="1" Metric0="4">
    <Property Name="Zeta" Type="Int" Value="9"/>
    <Child Name="Root" X="7" Y="8" Width="90" Height="60"><Child Name="B" Hidden="true"/></Child>
    <NewChild Name="Top" Type="Probe" X="0" Y="0" Width="3" Height="3"/>
  )");
  ASSERT_TRUE(LayoutFile::loadLayoutFromFile(path.c_str(), &frame, nullptr));
  EXPECT_EQ(root->getRect(), Rect(7, 96, 8, 67));
  EXPECT_TRUE(root->getMetrics().empty()) << "the root element's attributes belong to no window";
  EXPECT_EQ(root->getProperty<int>("Zeta"), checked_value<int>(0));
  EXPECT_FALSE(b->isVisible());
  UI::Window* top = frame.findTopLevelWindow("Top");
  ASSERT_TRUE(top);
  EXPECT_FALSE(top->getParent());
  delete top;
}

}  // namespace
