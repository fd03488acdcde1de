/*
 * Checks automation requests end to end: a client session sends a named request with JSON
 * parameters, and the tests read the reply's ok, error and result fields. A fixture builds a small
 * widget tree on a hosted canvas, and two stub main windows play the plug-in's and the
 * application's. A test registers a stub before the requests that need it, because replies depend
 * on which canvas and windows are registered at that moment. The last test does without the
 * session and passes a host's request block straight to the message handler.
 */
#include "devtools/TestAutomation.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controller/ParamMemory.h"
#include "devtools/AutomationWire.h"
#include "tests/support/AutomationClient.h"
#include "ui/core/ScrollBar.h"
#include "ui/core/ScrollView.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/Edit.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/Knob.h"
#include "ui/widgets/controls/ListBox.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/controls/PushButton.h"
#include "ui/widgets/controls/tests/FileExplorerTestSupport.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

// A main window that answers "GetPluginInfo" and "GetMetaDataTags" and
// records console lines.
struct Target : TestAutomation::MainWindowTarget {
  // Notes the request before matching it, so requests it turns down are recorded too. The return
  // value becomes the reply's Handled flag, and values set on the response become keys of the
  // result.
  bool handleAutomationRequest(const String& request, UI::Window*, TestAutomation::RPCResponse& response) override {
    requests.push_back(request.StdString());
    if (request == String("GetPluginInfo")) {
      response.setString("Suite", "Name");
      response.setUInt(1299u, "Build");
      response.setFloat("Rate", 48000.0f);
      return true;
    }
    // With tags off this falls through to false, the answer an unknown request gets, and the
    // responder's own value stays alone in the reply.
    if (request == String("GetMetaDataTags") && tags) {
      response.setString("mastering", "tags");
      return true;
    }
    return false;
  }
  void executeConsoleCommand(const String& line) override { lines.push_back(line.StdString()); }
  std::vector<std::string> requests;
  std::vector<std::string> lines;
  bool tags = false;
};

// A window that takes double clicks.
struct Clickable : UI::Window {
  using UI::Window::Window;
  bool onMouseLeftDoubleClick(const UI::Point&, unsigned) override { return true; }
};

// The responder runs before the fixture's canvas is made, so the canvas
// registers itself.
struct RunningResponder {
  test_support::AutomationSession automation{"PLG:Requests"};
};

// Bases are built in the order listed, so swapping these two would make the canvas before the
// session it registers with. Under root stand Panel > Band > Gain (a knob), then Other with no
// children, then Elsewhere > Gain (a plain window). The path tests rely on there being two widgets
// named Gain and on the order in which they are made.
class Requests : public RunningResponder, public widget_test::HostedFixture {
 protected:
  Requests() : gainParam(String("dB"), -3.0f, value_range<float>(-24.0f, 24.0f)) {
    useTestFonts();
    panel = make(root, "Panel", 10, 10, 200, 200);
    UI::Window* band = make(panel, "Band", 5, 5, 150, 150);
    knob = new UI::Knob(frame, band, "Gain", String("Gain"), &gainParam, 2);
    knob->setBounds(20, 30, 60, 40);
    make(root, "Other", 250, 10, 100, 100);
    laterGain = make(root, "Elsewhere", 250, 150, 100, 100);
    laterGainChild = make(laterGain, "Gain", 0, 0, 10, 10);
  }
  // plugin and app die with the fixture, so their registrations must go first. Both calls run
  // whichever windows the test registered, even none, or one it has already taken out.
  ~Requests() override {
    TestAutomation::unregisterMainPluginWindow(&plugin);
    TestAutomation::unregisterApplicationMainWindow(&app);
  }
  UI::Window* make(UI::Window* parent, const char* name, int x, int y, int w, int h) {
    auto* win = new UI::Window(frame, parent, name);
    win->setBounds(x, y, w, h);
    return win;
  }
  Json::Value call(const std::string& method, const Json::Value& params = Json::Value(Json::objectValue)) {
    return automation.call(method, params);
  }
  static Json::Value widget(const char* path) {
    Json::Value p(Json::objectValue);
    p["widget"] = path;
    return p;
  }

  Controller::FloatParamMemory gainParam;
  Target plugin;
  Target app;
  UI::Window* panel = nullptr;
  UI::Knob* knob = nullptr;
  UI::Window* laterGain = nullptr;
  UI::Window* laterGainChild = nullptr;
};

// With no window registered the missing window is reported; with the canvas gone as well the
// canvas is reported instead, so the canvas check runs first.
TEST_F(Requests, CommonChecksComeFirst) {
  ASSERT_TRUE(automation.started());
  ASSERT_EQ(TestAutomation::getCanvas(), canvas.get());
  EXPECT_EQ(call("getPluginInfo")["error"].asString(), "m_pAppMainWin is NULL");
  TestAutomation::unregisterCanvas(canvas.get());
  EXPECT_EQ(call("getPluginInfo")["error"].asString(), "m_pCanvas is NULL");
  TestAutomation::registerCanvas(canvas.get());

  // One window is registered at a time to show that the two slots are separate: a plug-in window
  // does not answer for the application, nor the other way round.
  TestAutomation::registerMainPluginWindow(&plugin);
  Json::Value req(Json::objectValue);
  req["req"] = "GetPluginInfo";
  EXPECT_EQ(call("appAutomationRequest", req)["error"].asString(), "No ApplicationMainWindow has been registered");
  const Json::Value handled = call("pluginAutomationRequest", req);
  EXPECT_TRUE(handled["result"]["Handled"].asBool());
  EXPECT_EQ(handled["result"]["Name"].asString(), "Suite");

  TestAutomation::unregisterMainPluginWindow(&plugin);
  TestAutomation::registerApplicationMainWindow(&app);
  EXPECT_EQ(call("pluginAutomationRequest", req)["error"].asString(), "No MainPluginWindow has been registered");
  // An unhandled request is still a successful call: ok is true while Handled is false.
  req["req"] = "Unknown";
  const Json::Value unknown = call("appAutomationRequest", req);
  EXPECT_TRUE(unknown["ok"].asBool());
  EXPECT_FALSE(unknown["result"]["Handled"].asBool());
}

// The stub sets neither CodeModDate nor CodeBranch, so these come from the responder, while Build
// comes from the window; one reply carries both.
TEST_F(Requests, PluginInfoTagsAndConsoleLines) {
  TestAutomation::registerMainPluginWindow(&plugin);
  const Json::Value info = call("getPluginInfo");
  ASSERT_TRUE(info["ok"].asBool()) << info.toStyledString();
  EXPECT_EQ(info["result"]["CodeModDate"].asInt(), 20130823);
  EXPECT_EQ(info["result"]["CodeBranch"].asString(), "qv9");
  EXPECT_EQ(info["result"]["Build"].asUInt(), 1299u);

  EXPECT_EQ(call("getMetaDataTags")["result"]["tags"].asString(), "none");
  // A second value for a key turns it into a list instead of replacing the first, so the window's
  // tag lands at index 1, after the responder's own.
  plugin.tags = true;
  const Json::Value tags = call("getMetaDataTags")["result"]["tags"];
  ASSERT_EQ(tags.size(), 2u) << "the window sets the key again";
  EXPECT_EQ(tags[1].asString(), "mastering");

  Json::Value line(Json::objectValue);
  line["command"] = "preset status";
  EXPECT_TRUE(call("executeConsoleCommand", line)["ok"].asBool());
  EXPECT_EQ(plugin.lines, std::vector<std::string>{"preset status"});
  EXPECT_TRUE(call("getMenuBarInfo")["ok"].asBool());
}

// A path lists names to meet on the way down and may skip levels: "Panel|Gain" leaves out Band.
// The hierarchy in the reply runs the other way, from the widget up to the root, with Band
// included.
TEST_F(Requests, WidgetPathsAndTheKnobsInformation) {
  TestAutomation::registerMainPluginWindow(&plugin);
  const Json::Value info = call("getWidgetInfo", widget("Panel|Gain"));
  ASSERT_TRUE(info["ok"].asBool()) << info.toStyledString();
  const Json::Value& r = info["result"];
  EXPECT_EQ(r["hierarchy"].asString(), "Gain|Band|Panel|Root[" + frame->getName().StdString() + "]");
  EXPECT_EQ(r["classname"].asString(), "PN2UI4KnobE");
  EXPECT_FLOAT_EQ(r["value"].asFloat(), -3.0f);
  EXPECT_FLOAT_EQ(r["min"].asFloat(), -24.0f);
  EXPECT_FLOAT_EQ(r["max"].asFloat(), 24.0f);
  const UI::Point origin = frame->getScreenOrigin();
  // The screen position is the frame's origin plus the offsets on the way down: 10 for Panel, 5
  // for Band, then the knob's own 20 and 30.
  EXPECT_EQ(r["x"].asInt(), origin.x + 10 + 5 + 20);
  EXPECT_EQ(r["y"].asInt(), origin.y + 10 + 5 + 30);
  EXPECT_EQ(r["width"].asInt(), 60);
  EXPECT_EQ(r["height"].asInt(), 40);
  EXPECT_TRUE(r["visible"].asBool());

  // A knob's own value range wins over the parameter's.
  knob->setValueRange(value_range<float>(-12.0f, 6.0f));
  EXPECT_FLOAT_EQ(call("getWidgetInfo", widget("Gain"))["result"]["min"].asFloat(), -12.0f);

  struct Case {
    const char* path;
    std::string hierarchy;  // empty: not found
  };
  const std::string f = "[" + frame->getName().StdString() + "]";
  // "Gain" alone finds the knob, since Panel was made before Elsewhere. Other has no children, so
  // "Other|Gain" is met by the Gain under Elsewhere: once Other is matched, the search for Gain
  // goes on through the widgets after it. "gain" shows that case matters, and a path matched only
  // in part finds nothing.
  const Case cases[] = {
      {"Gain", "Gain|Band|Panel|Root" + f},
      {"Other|Gain", "Gain|Elsewhere|Root" + f},  // a consumed name stays consumed
      {"Elsewhere|Gain", "Gain|Elsewhere|Root" + f},
      {"gain", ""},
      {"", ""},
      {"Panel|Missing", ""},
  };
  for (const Case& c : cases) {
    const Json::Value reply = call("getWidgetInfo", widget(c.path));
    if (c.hierarchy.empty()) {
      EXPECT_EQ(reply["error"].asString(), "Widget not found") << c.path;
      EXPECT_TRUE(reply["result"].empty()) << c.path;
    } else {
      EXPECT_EQ(reply["result"]["hierarchy"].asString(), c.hierarchy) << c.path;
    }
  }
  auto* label = new UI::Text(frame, panel, "Caption", String("Hello"), checked_value<unsigned int>(),
                             UI::Window::LayoutCodeMadeNoGeometry, checked_value<UI::Point>(),
                             checked_value<unsigned int>(), checked_value<String>(), true);
  (void)label;
  const Json::Value text = call("getWidgetInfo", widget("Panel|Caption"))["result"];
  EXPECT_EQ(text["classname"].asString(), "PN2UI4TextE");
  EXPECT_EQ(text["text"].asString(), "Hello");
  EXPECT_EQ(call("getWidgetInfo", widget("Other"))["result"]["classname"].asString(), "PN2UI6WindowE");

  Json::Value request = widget("Panel|Gain");
  request["request"] = "GetScreenPos";
  EXPECT_EQ(call("windowAutomationRequest", request)["result"]["x"].asInt(), origin.x + 35);
}

// Target is made last and covers (10, 20), a point that Panel's rectangle also contains, so the
// click has to reach Target to count as handled.
TEST_F(Requests, AHandledDoubleClickIsReportedAtItsScreenPosition) {
  auto* target = new Clickable(frame, root, "Target");
  target->setBounds(0, 0, 50, 50);
  // The host window's view sits at (100, 200) on the screen.
  ASSERT_EQ(frame->getScreenOrigin(), UI::Point(100, 200));
  // Takes out what was queued during set-up, so that the exact comparison below sees the clicks
  // alone.
  automation.takeEvents();
  ASSERT_TRUE(frame->handleMouseEvent(UI::MouseLeftDoubleClick, UI::Point(10, 20), 0, 0));
  // Not handled: not reported.
  EXPECT_FALSE(frame->handleMouseEvent(UI::MouseRightDoubleClick, UI::Point(390, 290), 0, 0));
  // The screen x is 100 + 10 = 110. The expected y is 221, one more than 200 + 20.
  EXPECT_EQ(automation.takeEvents(), std::vector<std::string>{"MouseEvent/LeftDblClk(110,221)/0"});
}

TEST_F(Requests, EnsureVisibleFindsTheLastMatchingListItem) {
  TestAutomation::registerMainPluginWindow(&plugin);
  auto* list = new UI::ListBox(frame, panel, "Presets", 0xFF000000u, 0xFFFFFFFFu, 0xFF3060C0u, 0xFFFFFFFFu, nullptr,
                               nullptr, 0xFFEEEEEEu, 0xFF3060C0u);
  list->setBounds(10, 60, 120, 100);
  for (const char* item : {"Warm", "Bright", "Warm", "Wide"}) list->addItem(String(item));
  // The items need positions before the request. The check below that the two "Warm" items differ
  // in y matters, as otherwise the test could not tell which one was reported last.
  list->layoutChildren();
  ASSERT_EQ(list->getItemCount(), 4u);
  ASSERT_NE(list->getItem(0)->getAbsolutePosition().y, list->getItem(2)->getAbsolutePosition().y);

  Json::Value request = widget("Panel|Presets");
  request["item"] = "Warm";
  const Json::Value reply = call("fileExplorerViewEnsureVis", request);
  ASSERT_TRUE(reply["ok"].asBool()) << reply.toStyledString();
  const UI::Point origin = frame->getScreenOrigin();
  UI::ListBoxItem* later = list->getItem(2);
  // Each match sets the keys again: the last value is the later item's.
  const Json::Value& ys = reply["result"]["y"];
  ASSERT_EQ(ys.size(), 2u);
  EXPECT_EQ(ys[1].asInt(), origin.y + later->getAbsolutePosition().y + 2);
  EXPECT_EQ(reply["result"]["x"][1].asInt(), origin.x + panel->getRect().left + later->getWidth() / 2);

  // Three failures, working back through the request: the list lacks the item, the widget exists
  // but is a plain window, and the widget does not exist.
  request["item"] = "Dark";
  EXPECT_EQ(call("fileExplorerViewEnsureVis", request)["error"].asString(), "ListBox could not find ListItem 'Dark'");
  request = widget("Panel|Band");
  request["item"] = "Warm";
  EXPECT_EQ(call("fileExplorerViewEnsureVis", request)["error"].asString(),
            "fileExplorerViewEnsureVis could not find the right control");
  request = widget("Nowhere");
  EXPECT_EQ(call("fileExplorerViewEnsureVis", request)["error"].asString(), "Widget not found")
      << "the look-up's error comes first";
}

// Puts one widget per row of the table into a known state and compares the replies. The requests
// recorded by the stub tell whether GetInfo was also passed on to the main window for that class.
TEST_F(Requests, EachWidgetClassReportsItsOwnInformation) {
  TestAutomation::registerMainPluginWindow(&plugin);
  Controller::BoolParamMemory bypass(true);
  new UI::OnOffButton(frame, panel, "Bypass", &bypass);
  auto* push = new UI::PushButton(frame, panel, "Go", checked_value<String>(String("Go")), checked_value<String>());
  push->setBounds(0, 160, 40, 20);
  new UI::Edit(frame, panel, "Field", String("typed"));
  auto* combo = new UI::ComboBox(frame, panel, "Rate", String("Rate"), nullptr);
  for (const char* item : {"44100", "48000", "96000"}) combo->addItem(String(item));
  combo->setSelection(checked_value<unsigned>(1u));
  combo->setLabelGap(7);
  auto* empty = new UI::ComboBox(frame, panel, "Empty", String(), nullptr);
  // Free text shows up as the caption but does not count as a selection, so selectedItem keeps its
  // placeholder text.
  empty->setFreeText(String("free"));
  file_explorer_test::ScratchFolder disk;
  disk.file("a.xml");
  disk.file("b.xml");
  auto* browser = new file_explorer_test::ScriptedView(frame, panel);
  browser->setRootPath(disk.path());
  // Two selections in a row: the reply is expected to name the later one, b.xml.
  browser->selectFile(disk.path("a.xml"));
  browser->selectFile(disk.path("b.xml"));
  new UI::ScrollView(frame, panel, "Scroller");

  // Held down through the frame, the push button reports itself pressed.
  const UI::Point held = push->getAbsolutePosition();
  ASSERT_TRUE(frame->handleMouseEvent(UI::MouseLeftDown, UI::Point(held.x + 5, held.y + 5), 0, 0));
  ASSERT_TRUE(push->isPressed());

  struct Case {
    const char* path;
    const char* classname;
    std::vector<std::pair<std::string, std::string>> results;  // key, value as text ("a,b" for a list)
    bool forwardsGetInfo;
  };
  const std::string root = disk.path().StdString();
  const Case cases[] = {
      {"Panel|Bypass", "PN2UI11OnOffButtonE", {{"isOn", "true"}}, true},
      {"Panel|Go", "PN2UI10PushButtonE", {{"isPressed", "true"}}, true},
      {"Panel|Field", "PN2UI4EditE", {{"text", "typed"}}, false},
      {"Panel|Rate",
       "PN2UI8ComboBoxE",
       {{"label", "Rate"}, {"item", "44100,48000,96000"}, {"caption", "48000"}, {"selectedItem", "48000"},
        {"labelSpacing", "7"}},
       false},
      {"Panel|Empty", "PN2UI8ComboBoxE", {{"caption", "free"}, {"selectedItem", "<no item selected>"}}, false},
      {"Panel|Browser", "PN2UI16FileExplorerViewE", {{"selectedItem", root + "/b.xml"}, {"rootDir", root + "/"}}, false},
      {"Panel|Scroller", "ScrollView", {}, true},
  };
  for (const Case& c : cases) {
    // Cleared for each row, so that the comparison at the end of the loop sees this widget's
    // requests alone.
    plugin.requests.clear();
    const Json::Value reply = call("getWidgetInfo", widget(c.path));
    ASSERT_TRUE(reply["ok"].asBool()) << c.path << reply.toStyledString();
    const Json::Value& r = reply["result"];
    EXPECT_EQ(r["classname"].asString(), c.classname) << c.path;
    for (const auto& [key, expected] : c.results) {
      // Brings the JSON value into the table's text form: list values are joined with commas, so
      // the combo box's items read "44100,48000,96000", and booleans become true or false.
      std::string got;
      if (r[key].isArray()) {
        for (const Json::Value& v : r[key]) got += (got.empty() ? "" : ",") + v.asString();
      } else {
        got = r[key].isBool() ? (r[key].asBool() ? "true" : "false") : r[key].asString();
      }
      EXPECT_EQ(got, expected) << c.path << " " << key;
    }
    // The comparison is exact: a class that forwards must do so once, and the others not at all.
    // The stub answers GetInfo with false, and the reply is ok all the same.
    EXPECT_EQ(plugin.requests, c.forwardsGetInfo ? std::vector<std::string>{"GetInfo"} : std::vector<std::string>{})
        << c.path;
  }
  // The button has been held since before the loop; this release is what turns isPressed back to
  // false.
  ASSERT_TRUE(frame->handleMouseEvent(UI::MouseLeftUp, UI::Point(held.x + 5, held.y + 5), 0, 0));
  EXPECT_EQ(call("getWidgetInfo", widget("Panel|Go"))["result"]["isPressed"].asBool(), false);
}

// The files sit in a closed folder and make more rows than the view shows at once, so reaching f37
// takes both opening the folder and scrolling.
TEST_F(Requests, EnsureVisibleScrollsAFileExplorerRowIntoViewUnderThePoint) {
  TestAutomation::registerMainPluginWindow(&plugin);
  file_explorer_test::ScratchFolder disk;
  // Two-digit numbers keep name order and number order the same.
  for (int i = 0; i < 40; ++i) disk.file("sub/f" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".xml");
  auto* browser = new file_explorer_test::ScriptedView(frame, panel);
  browser->setBounds(0, 0, 180, 180);
  browser->setRootPath(disk.path());
  const String target = disk.path("sub/f37.xml");
  ASSERT_FALSE(browser->findRow(target).valid()) << "the folder starts closed";

  Json::Value request = widget("Panel|Browser");
  ASSERT_EQ(browser->getRootPath(), disk.path() + String("/")) << "the item follows the root directly";
  request["item"] = "sub/f37.xml";
  const Json::Value reply = call("fileExplorerViewEnsureVis", request);
  ASSERT_TRUE(reply["ok"].asBool()) << reply.toStyledString();
  const checked_value<unsigned> row = browser->findRow(target);
  ASSERT_TRUE(row.valid()) << "the folders along the path are open";
  // The folder "sub" is row 0 and f00 is row 1, so f37 is at 1 + 37 = 38.
  EXPECT_EQ(row.get(), 38u);
  EXPECT_GT(browser->getFirstVisibleRow(), 0u) << "the view scrolled";

  // The point lies on the row: a click there would land on f37.
  const UI::Point origin = frame->getScreenOrigin();
  const UI::Point at = browser->getAbsolutePosition();
  // Taking off the frame's origin and the browser's position gives a point in the browser's own
  // coordinates, which rowAtPoint expects. The x is then half of the 180 width, 90.
  const int x = reply["result"]["x"].asInt() - origin.x - at.x;
  const int y = reply["result"]["y"].asInt() - origin.y - at.y;
  EXPECT_EQ(x, 90);
  const checked_value<unsigned> hit = browser->rowAtPoint(UI::Point(x, y));
  ASSERT_TRUE(hit.valid());
  EXPECT_EQ(hit.get(), row.get());
  EXPECT_EQ((y - 9) % UI::FileExplorerView::kRowHeight, 0) << "the middle of the row";

  // The error quotes the root and the item joined, not just the item as it was sent.
  request["item"] = "sub/missing.xml";
  EXPECT_EQ(call("fileExplorerViewEnsureVis", request)["error"].asString(),
            "The selection '" + disk.path("sub/missing.xml").StdString() + "' was not found");
}

// No canvas or registration is involved, as the window is passed in. The reply has one key=value
// line per entry, with Handled first and the rest by name, although the stub sets Name before
// Build.
TEST(HostAutomationTest, AHostsRequestBlockGetsTheResponseAsSortedLines) {
  Target window;
  char reply[256];
  // Filling with 'x' and not zeros means that the terminating zero must come from the handler for
  // the string comparison to pass.
  std::memset(reply, 'x', sizeof reply);
  // The last field starts at 7, neither 0 nor 1, so the checks of handled prove that the handler
  // wrote it.
  TestAutomation::HostAutomationBlock block{"GetPluginInfo", reply, sizeof reply, 7};
  const uint32_t code = TestAutomation::kHostMessageAutomationRequest;
  ASSERT_TRUE(TestAutomation::answerHostMessage(window, code, sizeof block, &block));
  EXPECT_EQ(block.handled, 1u);
  EXPECT_STREQ(reply, "Handled=1\nBuild=1299\nName=Suite\nRate=48000\n");

  TestAutomation::HostAutomationBlock unknown{"Other", reply, sizeof reply, 7};
  ASSERT_TRUE(TestAutomation::answerHostMessage(window, code, sizeof unknown, &unknown));
  EXPECT_EQ(unknown.handled, 0u);
  EXPECT_STREQ(reply, "Handled=0\n");

  // A short buffer keeps what fits and its terminating zero, nothing past it.
  char small[12];
  std::memset(small, 'x', sizeof small);
  // The handler is told of 8 of the 12 bytes: seven characters of "Handled=1" and the zero fit,
  // and byte 8 must keep its 'x'.
  TestAutomation::HostAutomationBlock cut{"GetPluginInfo", small, 8, 0};
  ASSERT_TRUE(TestAutomation::answerHostMessage(window, code, sizeof cut, &cut));
  EXPECT_STREQ(small, "Handled");
  EXPECT_EQ(small[8], 'x');

  // Other messages, a wrong size or no request are not automation requests.
  EXPECT_FALSE(TestAutomation::answerHostMessage(window, code + 1, sizeof block, &block));
  EXPECT_FALSE(TestAutomation::answerHostMessage(window, code, sizeof block - 1, &block));
  EXPECT_FALSE(TestAutomation::answerHostMessage(window, code, sizeof block, nullptr));
  TestAutomation::HostAutomationBlock empty{nullptr, reply, sizeof reply, 0};
  EXPECT_FALSE(TestAutomation::answerHostMessage(window, code, sizeof empty, &empty));
  // Three entries for the three accepted blocks: the refused ones did not get as far as the
  // window.
  EXPECT_EQ(window.requests, (std::vector<std::string>{"GetPluginInfo", "Other", "GetPluginInfo"}));
}

}  // namespace
