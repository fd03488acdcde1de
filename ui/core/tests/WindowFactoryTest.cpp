/*
 * Checks how windows are made by name and by hook. A factory maps a type name to a creator and a
 * window's exact C++ type back to that name, and both directions accept only the first
 * registration. Windows made through it carry a mark that later lets a parent delete them and
 * spare those built directly in code. The last test covers creation hooks, a record of replaceable
 * creator functions that is copied by value and answers null where no creator is set.
 */
#include "ui/core/WindowFactory.h"

#include <gtest/gtest.h>

#include "ui/core/CreationHooks.h"
#include "ui/core/Splitter.h"
#include "ui/core/tests/WindowTestSupport.h"

namespace {

using UI::Window;
using UI::WindowFactory;

class NamedWindow : public Window {
 public:
  using Window::Window;
};
class DerivedNamedWindow : public NamedWindow {
 public:
  using NamedWindow::NamedWindow;
};

class Factories : public window_test::WindowFixture {};

TEST_F(Factories, CreateMarksWindowsAndNamesTheirTypes) {
  WindowFactory factory;
  UI::registerSimpleWindowTypes(factory);
  EXPECT_TRUE(factory.isRegistered("Window"));
  EXPECT_FALSE(factory.create("NoSuchType", frame, nullptr, "x"));

  Window* parent = new Window(frame, nullptr, "Parent");
  Window* made = factory.create("Window", frame, parent, "Made");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->getParent(), parent);
  EXPECT_TRUE(made->isCreatedByFactory());
  EXPECT_EQ(made->getDynamicLayout(), Window::LayoutFactoryMade);
  EXPECT_STREQ(factory.getTypeName(made).get().CStr(), "Window");
  EXPECT_FALSE(factory.getTypeName(nullptr).valid());

  // A layout reload removes factory-made windows only, at any depth.
  Window* byCode = new Window(frame, parent, "ByCode");
  // Deep sits under a window made by code, so it goes only if the deletion also descends into
  // children that it keeps.
  Window* deep = factory.create("Window", frame, byCode, "Deep");
  (void)deep;
  parent->deleteFactoryChildren();
  EXPECT_EQ(parent->findChild("Made"), nullptr);
  EXPECT_EQ(parent->findChild("ByCode"), byCode);
  EXPECT_EQ(byCode->getChildCount(), 0u);
}

TEST_F(Factories, FirstRegistrationWinsNamesAndTypes) {
  WindowFactory factory;
  ASSERT_TRUE(factory.registerType<NamedWindow>("Window"));
  // Because the name "Window" is taken, the type Window stays unregistered here, which is why it
  // can still be registered as "Plain" below.
  UI::registerSimpleWindowTypes(factory);  // skips the taken name
  Window* made = factory.create("Window", frame, nullptr, "Made");
  EXPECT_NE(dynamic_cast<NamedWindow*>(made), nullptr);

  EXPECT_FALSE(factory.registerType<NamedWindow>("Other"));  // type taken
  EXPECT_TRUE(factory.registerType<Window>("Plain"));
  EXPECT_FALSE(factory.registerType<Window>("Plain2"));
  // A subclass is not found under its base's name.
  Window* derived = new DerivedNamedWindow(frame, nullptr, "Derived");
  // The reverse lookup compares the exact dynamic type, so a subclass needs its own registration
  // to have a name.
  EXPECT_FALSE(factory.getTypeName(derived).valid());
  std::vector<std::string> names;
  for (const auto& entry : factory.getTypeNames()) names.push_back(entry.first.StdString());
  // Names come back sorted: "Plain" is first although "Window" was registered earlier. The refused
  // "Other" and "Plain2" left no entry.
  EXPECT_EQ(names, (std::vector<std::string>{"Plain", "Window"}));
}

TEST_F(Factories, EmptyCreatorThrows) {
  WindowFactory factory;
  // An empty creator is accepted at registration and fails only when called. An unknown name, by
  // contrast, gives null.
  ASSERT_TRUE(factory.registerType("Empty", WindowFactory::Creator(), typeid(NamedWindow)));
  EXPECT_THROW(factory.create("Empty", frame, nullptr, "x"), boost::bad_function_call);
}

TEST_F(Factories, CreationHooksCopyHookByHook) {
  const UI::CreationHooks& defaults = UI::getDefaultCreationHooks();
  EXPECT_EQ(defaults.createEdit(frame, nullptr, "Edit", ""), nullptr);

  UI::CreationHooks record;
  EXPECT_EQ(record.createSplitter(frame, nullptr, "S", UI::OrientationVertical, true), nullptr);
  int calls = 0;
  UI::Splitter* first = nullptr;
  // The two creators add 1 and 10 to the same counter, so a total of 10 shows that the second
  // replaced the first and ran alone.
  record
      .setSplitterCreator([&](UI::Frame* f, Window* p, String n, UI::Orientation o, bool live) -> UI::Splitter* {
        ++calls;
        return first = new UI::Splitter(f, p, n, o, live);
      })
      .setSplitterCreator([&](UI::Frame* f, Window* p, String n, UI::Orientation o, bool live) -> UI::Splitter* {
        calls += 10;
        return new UI::SimpleSplitter(f, p, n, o, live);
      });
  UI::Splitter* made = record.createSplitter(frame, nullptr, "S", UI::OrientationVertical, true);
  EXPECT_EQ(calls, 10);
  EXPECT_NE(dynamic_cast<UI::SimpleSplitter*>(made), nullptr);
  EXPECT_EQ(first, nullptr);

  UI::CreationHooks copy(record);
  record.copySplitterCreator(UI::CreationHooks());  // emptied in the original only
  EXPECT_EQ(record.createSplitter(frame, nullptr, "S", UI::OrientationVertical, true), nullptr);
  // The copy holds its own creator, so emptying the hook in the record it came from does not reach
  // it.
  EXPECT_NE(copy.createSplitter(frame, nullptr, "S2", UI::OrientationHorizontal, false), nullptr);

  // The canvas keeps a record of its own.
  UI::CreationHooks* canvasHooks = canvas->getCreationHooks();
  ASSERT_NE(canvasHooks, nullptr);
  EXPECT_NE(canvasHooks->createSplitter(frame, nullptr, "S3", UI::OrientationVertical, true), nullptr);
  EXPECT_NE(canvasHooks, &defaults);
}

}  // namespace
