#include "app-frame/CommandManager.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Command::CommandInvocation;
using Command::CommandManager;

struct Receiver : Trackable {};

class CommandManagerTest : public ::testing::Test {
 protected:
  CommandManager manager;
  std::vector<int> calls;

  void connect(const String& id, const Trackable* receiver, int tag, bool result) {
    CommandManager::connectCommandImpl(manager.registerCommand(id, {String(), false}), receiver,
                                       [this, tag, result] {
                                         calls.push_back(tag);
                                         return result;
                                       });
  }
};

TEST_F(CommandManagerTest, UnknownOrUnhandledCommandsReportFalse) {
  EXPECT_FALSE(manager.invokeCommand("Never.Registered", nullptr));
  manager.registerCommand("File.NewProject", {String(), false});
  EXPECT_FALSE(manager.invokeCommand("File.NewProject", nullptr));
  EXPECT_FALSE(manager.isCommandEnabled("Never.Registered"));
  EXPECT_EQ(manager.getCommandDescription("Never.Registered").name, "");
}

TEST_F(CommandManagerTest, EveryHandlerRunsInOrderAndTheLastOneDecides) {
  connect("Transport.PlayPause", nullptr, 1, true);
  connect("Transport.PlayPause", nullptr, 2, false);
  EXPECT_FALSE(manager.invokeCommand("Transport.PlayPause", nullptr));
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));

  connect("Transport.PlayPause", nullptr, 3, true);
  EXPECT_TRUE(manager.invokeCommand("Transport.PlayPause", nullptr));
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 1, 2, 3}));
}

TEST_F(CommandManagerTest, DisabledCommandsDoNotRun) {
  connect("Edit.Preferences", nullptr, 1, true);
  manager.setCommandEnabled("Edit.Preferences", false);
  EXPECT_FALSE(manager.isCommandEnabled("Edit.Preferences"));
  EXPECT_FALSE(manager.invokeCommand("Edit.Preferences", nullptr));
  EXPECT_FALSE(manager.dispatchInvocation(CommandInvocation("Edit.Preferences")));
  EXPECT_TRUE(calls.empty());
  manager.setCommandEnabled("Edit.Preferences", true);
  EXPECT_TRUE(manager.invokeCommand("Edit.Preferences", nullptr));
  EXPECT_EQ(calls, (std::vector<int>{1}));
}

TEST_F(CommandManagerTest, HandlerEndsWithItsReceiverAndTheCommandStays) {
  auto receiver = std::make_unique<Receiver>();
  connect("Rescan Plugins", receiver.get(), 1, true);
  connect("Rescan Plugins", nullptr, 2, false);
  EXPECT_FALSE(manager.invokeCommand("Rescan Plugins", nullptr));
  receiver.reset();
  EXPECT_FALSE(manager.invokeCommand("Rescan Plugins", nullptr));
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 2}));
  EXPECT_EQ(manager.getAllCommands().count("Rescan Plugins"), 1u);
}

TEST_F(CommandManagerTest, TypedInvocationsReachHandlersThatDowncast) {
  struct NumberInvocation : CommandInvocation {
    NumberInvocation(int n) : CommandInvocation("Presets.Next Preset"), number(n) {}
    int number;
  };
  int seen = -1;
  CommandManager::connectCommandImpl(manager.registerCommand("Presets.Next Preset", {String(), false}), nullptr,
                                     [&seen](const CommandInvocation& invocation) {
                                       auto* typed = dynamic_cast<const NumberInvocation*>(&invocation);
                                       if (!typed) return false;
                                       seen = typed->number;
                                       return true;
                                     });
  EXPECT_TRUE(manager.dispatchInvocation(NumberInvocation(7)));
  EXPECT_EQ(seen, 7);
  EXPECT_FALSE(manager.invokeCommand("Presets.Next Preset", nullptr));

  int marker = 0;
  void* passed = nullptr;
  CommandManager::connectCommandImpl(manager.registerCommand("View.Data", {String(), false}), nullptr,
                                     [&passed](const CommandInvocation& invocation) {
                                       passed = invocation.data;
                                       return true;
                                     });
  EXPECT_TRUE(manager.invokeCommand("View.Data", &marker));
  EXPECT_EQ(passed, &marker);
}

TEST_F(CommandManagerTest, FirstRegistrationKeepsDescriptionAndListing) {
  manager.connectCommand("File.NewProject", "New Project", nullptr, [] { return true; });
  manager.registerCommand("File.NewProject", {"Other Name", false});
  manager.registerCommand("Session.Update Global Dirty Flag", {String(), false});
  manager.registerCommand("Session.Update Global Dirty Flag", {"Listed Later", true});

  EXPECT_EQ(manager.getCommandDescription("File.NewProject").name, "New Project");
  EXPECT_TRUE(manager.getCommandDescription("File.NewProject").listed);
  EXPECT_EQ(manager.getListedCommands(), (std::set<String>{"File.NewProject"}));
  EXPECT_EQ(manager.getAllCommands(), (std::set<String>{"File.NewProject", "Session.Update Global Dirty Flag"}));
  EXPECT_TRUE(manager.invokeCommand("File.NewProject", nullptr));
}

TEST_F(CommandManagerTest, EnabledSignalFiresOnlyOnChange) {
  manager.registerCommand("File.Save", {String(), false});
  EXPECT_TRUE(manager.isCommandEnabled("File.Save"));
  std::vector<bool> values;
  manager.getCommandEnabledSignal("File.Save").connect([&values](bool v) { values.push_back(v); });
  manager.setCommandEnabled("File.Save", true);
  EXPECT_TRUE(values.empty());
  manager.setCommandEnabled("File.Save", false);
  manager.setCommandEnabled("File.Save", false);
  manager.setCommandEnabled("File.Save", true);
  EXPECT_EQ(values, (std::vector<bool>{false, true}));

  int fallbackCalls = 0;
  manager.getCommandEnabledSignal("Unknown").connect([&fallbackCalls](bool) { ++fallbackCalls; });
  manager.setCommandEnabled("Unknown", false);
  manager.registerCommand("Unknown", {String(), false});
  manager.setCommandEnabled("Unknown", false);
  EXPECT_EQ(fallbackCalls, 0);
}

TEST_F(CommandManagerTest, UnregisteredCommandIsGone) {
  connect("File.Close", nullptr, 1, true);
  manager.unregisterCommand("File.Close");
  manager.unregisterCommand("File.Close");
  EXPECT_FALSE(manager.invokeCommand("File.Close", nullptr));
  EXPECT_FALSE(manager.isCommandEnabled("File.Close"));
  EXPECT_TRUE(calls.empty());
}

TEST_F(CommandManagerTest, HandlerMayUnregisterItsOwnCommand) {
  CommandManager::connectCommandImpl(manager.registerCommand("File.Quit", {String(), false}), nullptr, [this] {
    manager.unregisterCommand("File.Quit");
    return true;
  });
  EXPECT_TRUE(manager.invokeCommand("File.Quit", nullptr));
  EXPECT_FALSE(manager.invokeCommand("File.Quit", nullptr));
}

TEST_F(CommandManagerTest, EmptyHandlerThrowsAfterEarlierHandlersRan) {
  connect("Edit.Undo", nullptr, 1, true);
  CommandManager::connectCommandImpl(manager.registerCommand("Edit.Undo", {String(), false}), nullptr,
                                     std::function<bool()>());
  EXPECT_THROW(manager.invokeCommand("Edit.Undo", nullptr), std::bad_function_call);
  EXPECT_EQ(calls, (std::vector<int>{1}));
}

}  // namespace
