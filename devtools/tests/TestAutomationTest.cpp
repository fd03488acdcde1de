#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "devtools/AutomationWire.h"
#include "devtools/TestAutomation.h"

namespace {

struct Target : TestAutomation::PluginMainWindowTarget {
  bool handleAutomationRequest(const String& request, UI::Window*, TestAutomation::Response& response) override {
    requests.push_back(request.StdString());
    if (request == String("GetPluginInfo")) {
      response.setText(String("Name"), String("Suite"));
      response.setUnsigned(String("Build"), 1299u);
      response.setDouble(String("Rate"), 48000.0);
      return true;
    }
    return false;
  }
  void executeConsoleCommand(const String& line) override { lines.push_back(line.StdString()); }
  std::vector<std::string> requests;
  std::vector<std::string> lines;
};

class TestAutomationTest : public ::testing::Test {
 protected:
  ~TestAutomationTest() override { TestAutomation::setActiveCore(nullptr); }
};

TEST_F(TestAutomationTest, WhileInactiveRegistrationReachesNoCore) {
  TestAutomation::TestAutomationCore core;
  Target window;
  ASSERT_FALSE(TestAutomation::isActive());
  TestAutomation::registerPluginMainWindow(&window);
  EXPECT_EQ(core.getPluginMainWindow(), nullptr);
  TestAutomation::Response response;
  EXPECT_FALSE(core.sendPluginRequest(String("GetPluginInfo"), nullptr, response));
  EXPECT_FALSE(response.isHandled());
  EXPECT_TRUE(response.has(String("Handled")));
  EXPECT_FALSE(core.sendConsoleLine(String("cv")));
  EXPECT_TRUE(window.requests.empty());
}

TEST_F(TestAutomationTest, TheRegisteredWindowAnswersRequestsAndConsoleLines) {
  TestAutomation::TestAutomationCore core;
  TestAutomation::setActiveCore(&core);
  Target window;
  TestAutomation::registerPluginMainWindow(&window);
  ASSERT_EQ(core.getPluginMainWindow(), &window);

  TestAutomation::Response info;
  EXPECT_TRUE(core.sendPluginRequest(String("GetPluginInfo"), nullptr, info));
  EXPECT_TRUE(info.isHandled());
  EXPECT_EQ(info.getText(String("Name")).value_or(String()), String("Suite"));
  EXPECT_EQ(info.getUnsigned(String("Build")).value_or(0u), 1299u);
  EXPECT_EQ(info.getDouble(String("Rate")).value_or(0.0), 48000.0);
  // Each getter answers only its own type.
  EXPECT_FALSE(info.getDouble(String("Build")).valid());
  EXPECT_FALSE(info.getUnsigned(String("Name")).valid());
  EXPECT_FALSE(info.getText(String("Missing")).valid());

  TestAutomation::Response other;
  EXPECT_FALSE(core.sendPluginRequest(String("Unknown"), nullptr, other));
  EXPECT_FALSE(other.isHandled());
  EXPECT_TRUE(core.sendConsoleLine(String("preset status")));
  EXPECT_EQ(window.requests, (std::vector<std::string>{"GetPluginInfo", "Unknown"}));
  EXPECT_EQ(window.lines, (std::vector<std::string>{"preset status"}));
}

TEST_F(TestAutomationTest, AClosingEditorUnregistersOnlyItself) {
  TestAutomation::TestAutomationCore core;
  TestAutomation::setActiveCore(&core);
  Target first, second;
  TestAutomation::registerPluginMainWindow(&first);
  TestAutomation::registerPluginMainWindow(&second);
  TestAutomation::unregisterPluginMainWindow(&first);
  EXPECT_EQ(core.getPluginMainWindow(), &second);
  TestAutomation::unregisterPluginMainWindow(&second);
  EXPECT_EQ(core.getPluginMainWindow(), nullptr);
  TestAutomation::registerPluginMainWindow(&first);
  TestAutomation::registerPluginMainWindow(nullptr);
  EXPECT_EQ(core.getPluginMainWindow(), nullptr);
}

TEST_F(TestAutomationTest, ADestroyedCoreLeavesTestAutomationInactive) {
  {
    TestAutomation::TestAutomationCore core;
    TestAutomation::setActiveCore(&core);
    EXPECT_TRUE(TestAutomation::isActive());
  }
  EXPECT_FALSE(TestAutomation::isActive());
  Target window;
  TestAutomation::registerPluginMainWindow(&window);  // must not reach the destroyed core
  EXPECT_EQ(TestAutomation::getActiveCore(), nullptr);
}

TEST(HostAutomationTest, AHostsRequestBlockGetsTheResponseAsSortedLines) {
  Target window;
  char reply[256];
  std::memset(reply, 'x', sizeof reply);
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
  EXPECT_EQ(window.requests, (std::vector<std::string>{"GetPluginInfo", "Other", "GetPluginInfo"}));
}

}  // namespace
