/*
 * Runs the responder against a real server library over local TCP and checks its start conditions,
 * port choice, secret, request handling, event reports and registrations. The fixture gives each
 * test its own runtime folder, a one-entry request table and a recorder for message boxes, then
 * releases the server afterwards. Requests are handled inside poll(), so a client call is given
 * pump to run while it waits for the answer.
 */
#include "devtools/automation/TestAutomation.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/AutomationClient.h"

namespace {

using test_support::AutomationClient;

// Boxes that would have been shown to the user, as title and text pairs. The fixture clears the
// list before each test.
std::vector<std::pair<std::string, std::string>>& messages() {
  static std::vector<std::pair<std::string, std::string>> m;
  return m;
}
void recordMessage(const String& title, const String& text) { messages().emplace_back(title.StdString(), text.StdString()); }

int echoCalls = 0;
// Sends its inputs back and counts its runs, so a test can tell a refused request from one that
// ran. The key "item" is set twice on purpose, to show how repeated keys arrive at the client.
void echo(TestAutomation::RPCRequest* request, void*, TestAutomation::RPCResponse* response) {
  ++echoCalls;
  response->setString(request->getString("say"), "said");
  response->setBool(request->getBool("flag"), "flag");
  response->setString("a", "item");
  response->setString("b", "item");
}

// A TCP listener on 127.0.0.1:port, or nothing when the port is taken.
class PortHolder {
 public:
  // Binding may fail when another process has the port, so callers must ask held() and not assume
  // success.
  explicit PortHolder(unsigned port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // As the server's sockets do, so that old connections in TIME_WAIT do not
    // keep the port from being held; a second listener is still refused.
    const int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port counts as held only when both bind and listen succeed. Listening matters because
    // the server sets SO_REUSEADDR too, and an active listener is what makes its own attempt fail.
    held_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 1) == 0;
  }
  // Closing the socket frees the port, which the test with every port taken uses to let a second
  // start succeed.
  ~PortHolder() { ::close(fd_); }
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

// The temporary holder closes its socket before this returns, so a free port is free again for the
// server. The answer is only a snapshot, as another process may take the port afterwards.
bool portFree(unsigned port) { return PortHolder(port).held(); }

class Responder : public ::testing::Test {
 protected:
  // First, so that the ports are this test's before anything binds them.
  test_support::AutomationPortsLock portsLock_;

  // Runs after the port lock is taken. It clears the opt-in variable inherited from the
  // environment, so a test starts the server only after calling optIn.
  Responder() {
    char folder[] = "/tmp/tavro-automation-XXXXXX";
    // mkdtemp replaces the X characters in the buffer, creates the folder and returns the same
    // buffer, which is copied into the member.
    runtime_ = ::mkdtemp(folder);
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    if (old) oldRuntime_ = old;
    // Remembers whether the variable existed at all, so that the destructor can tell an unset
    // variable from an empty one.
    hadRuntime_ = old != nullptr;
    ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    ::unsetenv(TestAutomation::kLibraryVariable);
    messages().clear();
    echoCalls = 0;
    TestAutomation::setMessageFunction(&recordMessage);
    TestAutomation::setRequestTable({{"echo", &echo}});
  }
  // Releases the server first, while the runtime folder still exists and the port lock is still
  // held. The lock is a member, so it goes only after this body has finished.
  ~Responder() override {
    TestAutomation::releaseServer();
    TestAutomation::setMessageFunction(nullptr);
    ::unsetenv(TestAutomation::kLibraryVariable);
    if (hadRuntime_)
      ::setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
    else
      ::unsetenv("XDG_RUNTIME_DIR");
    std::system(("rm -rf " + runtime_).c_str());
  }
  void optIn(const std::string& path) { ::setenv(TestAutomation::kLibraryVariable, path.c_str(), 1); }
  // A private copy of the server library with the given mode.
  std::string copyOfServer(mode_t mode) {
    // Each call overwrites the same file, so a test has one private copy at a time.
    const std::string copy = runtime_ + "/server.so";
    std::ifstream in(TAVRO_TEST_AUTOMATION_SERVER, std::ios::binary);
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before its mode is set and the library is loaded.
    std::ofstream(copy, std::ios::binary) << in.rdbuf();
    ::chmod(copy.c_str(), mode);
    return copy;
  }
  // Static, so that its address is a plain function pointer that a client call can take.
  static void pump() { TestAutomation::poll(); }

  std::string runtime_;
  std::string oldRuntime_;
  bool hadRuntime_ = false;
};

TEST_F(Responder, WithoutTheOptInNothingRunsListensOrReports) {
  // Another program may already listen on one of these ports, so the test compares the state
  // before and after instead of expecting them all closed.
  std::vector<bool> before;
  for (unsigned k = 0; k < 5; ++k) before.push_back(AutomationClient::listening(54321 + k));
  EXPECT_FALSE(TestAutomation::start(String("PLG:Probe")));
  EXPECT_FALSE(TestAutomation::isRunning());
  EXPECT_EQ(TestAutomation::getServerPort(), 0u);
  for (unsigned k = 0; k < 5; ++k) EXPECT_EQ(AutomationClient::listening(54321 + k), before[k]) << 54321 + k;
  // Hooks and registrations are no-ops.
  int canvas = 0;
  // Any distinct address will do as a canvas here, since the registration only stores and compares
  // the pointer.
  TestAutomation::registerCanvas(reinterpret_cast<UI::Canvas*>(&canvas));
  EXPECT_EQ(TestAutomation::getCanvas(), nullptr);
  TestAutomation::reportEvent(String("PresetLoaded"), String("x"), 0);
  { TestAutomation::ScopedDialogReport box(String("Title"), String()); }
  EXPECT_TRUE(messages().empty());
}

TEST_F(Responder, LibrariesThatAreMissingWritableOrTooOldAreRefused) {
  // A missing file fails the stat check and is not counted as a refusal, which is why the counter
  // is read only after this step.
  optIn(runtime_ + "/missing.so");
  EXPECT_FALSE(TestAutomation::start(String("PLG:Probe")));

  const unsigned refusedBefore = TestAutomation::getRefusedLibraryCount();
  // 0664 lets the group write and 0646 lets others write, so each mode trips one half of the
  // permission test.
  for (mode_t mode : {mode_t(0664), mode_t(0646)}) {
    optIn(copyOfServer(mode));
    EXPECT_FALSE(TestAutomation::start(String("PLG:Probe"))) << std::oct << mode;
    EXPECT_FALSE(TestAutomation::isRunning());
  }
  // One refusal for each of the two modes. Neither shows a box, because the complaint goes to
  // stderr.
  EXPECT_EQ(TestAutomation::getRefusedLibraryCount(), refusedBefore + 2);
  EXPECT_TRUE(messages().empty());

  // This library passes the file check and loads, but reports version 3 where 4 is the minimum, so
  // the refusal comes from createServer with a box.
  optIn(TAVRO_OLD_AUTOMATION_SERVER);
  EXPECT_FALSE(TestAutomation::start(String("PLG:Probe")));
  EXPECT_FALSE(TestAutomation::isRunning());
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].first, "TsTestAutomation Error");
  EXPECT_EQ(messages()[0].second, "Unsupported TsTestAutomation DLL version: 3.  Requires 4 or higher\n");

  messages().clear();
  // The same library contents with mode 0644 start, which shows that the mode alone caused the
  // earlier refusals.
  optIn(copyOfServer(0644));
  EXPECT_TRUE(TestAutomation::start(String("PLG:Probe")));
  EXPECT_TRUE(TestAutomation::isRunning());
  EXPECT_TRUE(messages().empty());
}

TEST_F(Responder, ATakenFirstPortGivesTheNextAndTheSecretIsPrivate) {
  // If another process already has 54321, this holder is empty and the checks on the exact port
  // are skipped below.
  PortHolder first(54321);
  // Probed before the start, since afterwards the server itself may be on 54322.
  const bool secondFree = portFree(54322);
  optIn(TAVRO_TEST_AUTOMATION_SERVER);
  ASSERT_TRUE(TestAutomation::start(String("PLG:Probe")));
  const unsigned port = TestAutomation::getServerPort();
  ASSERT_NE(port, 0u);
  if (first.held()) {
    EXPECT_NE(port, 54321u);
  }
  // The exact port can be expected only when this test blocks the first one and the second was
  // seen free.
  if (first.held() && secondFree) {
    EXPECT_EQ(port, 54322u);
  }

  struct stat st;
  ASSERT_EQ(::stat(AutomationClient::secretPath(port).c_str(), &st), 0);
  // The mask keeps the nine permission bits: 0600 means the owner may read and write, and nobody
  // else may do either.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  AutomationClient client(port);
  EXPECT_GE(client.secret().size(), 32u);
  // An ordinary call shows that the server answers on the port it fell back to.
  const Json::Value reply = client.call("echo", Json::Value(Json::objectValue), &Responder::pump);
  EXPECT_TRUE(reply["ok"].asBool());

  TestAutomation::stop();
  EXPECT_NE(::stat(AutomationClient::secretPath(port).c_str(), &st), 0) << "the secret goes with the server";
}

TEST_F(Responder, RequestsRunOnlyInsidePollAndOnlyWithTheSecret) {
  // Covers one request in three states: before any poll, with the right secret, and with wrong or
  // absent secrets.
  optIn(TAVRO_TEST_AUTOMATION_SERVER);
  ASSERT_TRUE(TestAutomation::start(String("PLG:Probe")));
  AutomationClient client(TestAutomation::getServerPort());
  ASSERT_FALSE(client.secret().empty());

  Json::Value params(Json::objectValue);
  params["say"] = "hello";
  params["flag"] = true;
  // Without poll nothing answers.
  EXPECT_TRUE(client.call("echo", params, nullptr, 200).isNull());
  // No poll has run, so the handler cannot have been called even though the request was sent.
  EXPECT_EQ(echoCalls, 0);

  // The pump polls while the client waits, which is what lets the handler run.
  const Json::Value reply = client.call("echo", params, &Responder::pump);
  ASSERT_TRUE(reply["ok"].asBool()) << reply.toStyledString();
  EXPECT_EQ(reply["result"]["said"].asString(), "hello");
  EXPECT_TRUE(reply["result"]["flag"].asBool());
  // Two values set under one key come back as an array in the order set, so index 1 holds "b".
  ASSERT_EQ(reply["result"]["item"].size(), 2u);
  EXPECT_EQ(reply["result"]["item"][1].asString(), "b");
  // The unanswered request may have run too, once poll came.
  const int calls = echoCalls;
  EXPECT_GE(calls, 1);

  // Kept so that the valid secret can be put back after the wrong ones.
  const std::string secret = client.secret();
  // The wrong values are empty, one character short, one character long, and of the right length
  // with other contents, so neither a prefix nor a matching length is enough.
  for (const std::string& wrong : {std::string(), secret.substr(0, secret.size() - 1), secret + "0",
                                   std::string(secret.size(), '0')}) {
    client.setSecret(wrong);
    const Json::Value refused = client.call("echo", params, &Responder::pump);
    EXPECT_FALSE(refused["ok"].asBool()) << wrong;
    EXPECT_EQ(refused["error"].asString(), "Refused: no valid secret");
  }
  const Json::Value none = client.callWithoutSecret("echo", &Responder::pump);
  EXPECT_FALSE(none["ok"].asBool());
  // Compared with the count taken before the refusals, as the unanswered first request may have
  // made that 1 or 2.
  EXPECT_EQ(echoCalls, calls) << "no handler ran for a refused request";

  client.setSecret(secret);
  // With the valid secret back, an unregistered name gets a different error, so this failure is
  // not about the secret.
  EXPECT_EQ(client.call("nothing", params, &Responder::pump)["error"].asString(), "Unknown method");

  // A flag sent as any number reads as its value, even past the int64 range.
  for (const Json::Value& number : {Json::Value(Json::UInt64(18446744073709551615ull)), Json::Value(1e19),
                                    Json::Value(0.5), Json::Value(0)}) {
    params["flag"] = number;
    const Json::Value flagged = client.call("echo", params, &Responder::pump);
    ASSERT_TRUE(flagged["ok"].asBool()) << number << flagged.toStyledString();
    // The expected flag is whether the number differs from zero: 18446744073709551615, 1e19 and
    // 0.5 give true, and 0 gives false.
    EXPECT_EQ(flagged["result"]["flag"].asBool(), number.asDouble() != 0.0) << number;
  }
}

// Every request is answered, whatever it holds, so that the socket takes
// the next one; what cannot be read does no work and needs no secret to be
// refused. A request beyond the size limit is dropped by the socket.
TEST_F(Responder, DeepBrokenOrHugeRequestsNeitherRunNorStopTheServer) {
  optIn(TAVRO_TEST_AUTOMATION_SERVER);
  ASSERT_TRUE(TestAutomation::start(String("PLG:Probe")));
  AutomationClient client(TestAutomation::getServerPort());
  ASSERT_FALSE(client.secret().empty());
  // Repeats the opening text, adds the inner text and repeats the closing text: depth 2 with
  // brackets and nothing inside gives "[[]]".
  auto nested = [](int depth, const std::string& open, const std::string& inner, const std::string& close) {
    std::string text;
    for (int k = 0; k < depth; ++k) text += open;
    text += inner;
    for (int k = 0; k < depth; ++k) text += close;
    return text;
  };
  // Left open after "params", so each user must append a value and the final closing brace.
  const std::string withSecret = "{\"secret\": \"" + client.secret() + "\", \"method\": \"echo\", \"params\": ";
  struct Case {
    const char* what;
    std::string body;
  };
  // The third case carries the valid secret, which shows that nesting alone is enough for a
  // refusal. The last one passes an explicit length because its second byte is zero and would
  // otherwise end the string.
  const Case cases[] = {
      {"arrays 1000 deep", nested(1000, "[", "", "]")},
      {"objects 1000 deep", nested(1000, "{\"a\": ", "0", "}")},
      {"parameters 100 deep with the secret", withSecret + nested(100, "{\"say\": ", "\"x\"", "}") + "}"},
      {"cut short", "{\"secret\": "},
      {"no JSON", std::string("\xff\x00", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Json::Value reply = client.sendRaw(c.body, &Responder::pump);
    ASSERT_TRUE(reply.isObject()) << "no answer";
    EXPECT_FALSE(reply["ok"].asBool());
    EXPECT_EQ(reply["error"].asString(), "Malformed request");
    Json::Value params(Json::objectValue);
    params["say"] = "after";
    // A normal request after each bad one shows that the socket still takes and answers new work.
    const Json::Value next = client.call("echo", params, &Responder::pump);
    ASSERT_TRUE(next["ok"].asBool()) << next.toStyledString();
    EXPECT_EQ(next["result"]["said"].asString(), "after");
  }
  // Five cases, each followed by one good request, make five handler runs; a bad request that ran
  // would raise the count.
  EXPECT_EQ(echoCalls, int(sizeof cases / sizeof cases[0])) << "only the readable requests ran";

  // 2 << 20 is 2,097,152 characters of text, and no answer is expected. The normal call that
  // follows must still succeed.
  EXPECT_TRUE(client.sendRaw(withSecret + "{\"say\": \"" + std::string(2 << 20, 'x') + "\"}}", &Responder::pump, 500)
                  .isNull());
  EXPECT_EQ(client.call("echo", Json::Value(Json::objectValue), &Responder::pump)["ok"].asBool(), true);
}

TEST_F(Responder, ReportsReachTheServerInOrder) {
  optIn(TAVRO_TEST_AUTOMATION_SERVER);
  ASSERT_TRUE(TestAutomation::start(String("PLG:Probe")));
  // Only the first of these three mouse reports may arrive; the others fail on the handled flag
  // and on the type limit of 7.
  TestAutomation::reportMouseEvent(2, 10, 20, 1, true, 100, 200);
  TestAutomation::reportMouseEvent(2, 10, 20, 1, false, 100, 200);  // not handled: nothing
  TestAutomation::reportMouseEvent(8, 10, 20, 1, true, 100, 200);   // no such type: nothing
  TestAutomation::reportKeyEvent(0, 65, 'a', 0, true);
  // Type 2 is neither press nor release, so it leaves no line in the expected list.
  TestAutomation::reportKeyEvent(2, 65, 'a', 0, true);
  { TestAutomation::ScopedDialogReport box(String("Save"), String()); }
  {
    TestAutomation::ScopedMenuReport menu(String("MenuInvoke"), String("Invoking"), String("Handled"), 7);
    // The changed word must appear in the closing report, in place of the "Handled" given at
    // construction.
    menu.setResultWord(String("Not Handled"));
  }
  TestAutomation::reportHostWindow(String("Show"), String("Suite"), String("Main Host Window"));
  // A child window is reported only under the name "Preset Popup", so this call leaves no trace
  // and the next one does.
  TestAutomation::reportPopupTitle(String("ctx"), String("Child"), false);
  TestAutomation::reportPopupTitle(String("ctx"), String("Preset Popup"), false);

  AutomationClient client(TestAutomation::getServerPort());
  // The fixture's table holds only echo, so the server library itself answers this method.
  const Json::Value reply = client.call("takeEvents", Json::Value(), &Responder::pump);
  const Json::Value& events = reply["result"]["events"];
  // Each report is flattened to one line of text, so a single comparison checks contents, order
  // and the absence of extra reports.
  std::vector<std::string> lines;
  for (const Json::Value& e : events) {
    const std::string r = e["report"].asString();
    if (r == "event")
      lines.push_back(e["kind"].asString() + "/" + e["text"].asString() + "/" + std::to_string(e["value"].asUInt()));
    else if (r == "dialog")
      lines.push_back("dialog " + e["title"].asString() + "/" + e["text"].asString() + "/" + e["buttons"].asString());
    else
      lines.push_back(r + " " + e["title"].asString() + "/" + e["name"].asString() + "/" + e["action"].asString());
  }
  // The mouse line follows from origin plus point, with one added to y: 100 + 10 = 110 and 200 +
  // 20 + 1 = 221. The dialog has no text, so its dismissal carries the title "Save".
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "MouseEvent/LeftDblClk(110,221)/1", "KeyboardEvent/KeyPress/65", "dialog Save//Buttons",
                       "DLOG Dismissed/Save/0", "MenuInvoke/Invoking/7", "MenuInvoke/Not Handled/7",
                       "window Suite/Main Host Window/Show", "window TITLE?/Preset Popup/ctx"}));
  // The application name is the one given to start().
  EXPECT_EQ(reply["result"]["application"].asString(), "PLG:Probe");
}

TEST_F(Responder, WithEveryPortTakenTheBoxIsShownAndHooksStillReport) {
  // Owning pointers keep each socket open while the list grows, and clearing the list later closes
  // them together.
  std::vector<std::unique_ptr<PortHolder>> held;
  for (unsigned k = 0; k < 5; ++k) {
    held.push_back(std::make_unique<PortHolder>(54321 + k));
    // A port is as good as taken if some other process listens on it. One that can be neither held
    // nor reached proves nothing, so the test is skipped.
    if (!held.back()->held() && !AutomationClient::listening(54321 + k))
      GTEST_SKIP() << "port " << 54321 + k << " can be neither held nor reached";
  }
  optIn(TAVRO_TEST_AUTOMATION_SERVER);
  ASSERT_TRUE(TestAutomation::start(String("PLG:Probe"))) << "the responder runs without a port";
  EXPECT_TRUE(TestAutomation::isRunning());
  EXPECT_EQ(TestAutomation::getServerPort(), 0u);
  // The box appears once after all five ports have failed, not once per port.
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].first, "TsTestAutomation Message");
  EXPECT_EQ(messages()[0].second, "Failed to start server!");
  // Sent while no port is open; the server object exists already and keeps the report.
  TestAutomation::reportEvent(String("PresetLoaded"), String("Warm"), 0);

  // Once a port is free again, a later start listens, and the report made
  // while none was open is there.
  held.clear();
  // This start reuses the existing server object, which is why the earlier report can still be
  // fetched.
  ASSERT_TRUE(TestAutomation::start(String("PLG:Probe")));
  ASSERT_NE(TestAutomation::getServerPort(), 0u);
  AutomationClient client(TestAutomation::getServerPort());
  const Json::Value events = client.call("takeEvents", Json::Value(), &Responder::pump)["result"]["events"];
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["kind"].asString(), "PresetLoaded");
  EXPECT_EQ(events[0]["text"].asString(), "Warm");
}

TEST_F(Responder, ARegistrationIsClearedOnlyByItsOwner) {
  optIn(TAVRO_TEST_AUTOMATION_SERVER);
  ASSERT_TRUE(TestAutomation::start(String("PLG:Probe")));
  int a = 0, b = 0;
  // Two addresses that are only compared, never used as real canvases.
  auto* first = reinterpret_cast<UI::Canvas*>(&a);
  auto* second = reinterpret_cast<UI::Canvas*>(&b);
  TestAutomation::registerCanvas(first);
  TestAutomation::registerCanvas(second);
  // The second registration has replaced the first, so this call must change nothing.
  TestAutomation::unregisterCanvas(first);
  EXPECT_EQ(TestAutomation::getCanvas(), second) << "the first canvas's destructor must not drop the second";
  TestAutomation::unregisterCanvas(second);
  EXPECT_EQ(TestAutomation::getCanvas(), nullptr);

  // After a stop, a new start listens again.
  TestAutomation::stop();
  EXPECT_FALSE(TestAutomation::isRunning());
  ASSERT_TRUE(TestAutomation::start(String("PLG:Probe")));
  AutomationClient client(TestAutomation::getServerPort());
  // An answer from echo shows that the restart opened a port and that the handler is registered on
  // it.
  EXPECT_TRUE(client.call("echo", Json::Value(Json::objectValue), &Responder::pump)["ok"].asBool());
}

}  // namespace
