#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <zmq.hpp>

#include "TsBase/Util/Clock.h"
#include "Vodove/Hosting/ScanServer.h"
#include "tests/support/CapturedOutput.h"

namespace fs = std::filesystem;
using Vodove::PluginID;
using Vodove::PluginInfo;
using Vodove::ScanServer;

namespace {

// This process's children that have ended and were not waited for.
int zombieChildren() {
  int count = 0;
  const pid_t self = ::getpid();
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string line;
    if (!std::getline(in, line)) continue;
    // pid (comm) state ppid ...: the name may hold spaces and parentheses.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) != 2) continue;
    if (parent == self && state == 'Z') ++count;
  }
  return count;
}

// Short time-outs, a quick loop, and launches that can be told to start
// nothing (a scanner that never connects).
class TestServer : public ScanServer {
 public:
  TestServer(std::shared_ptr<zmq::context_t> context, const String& endpoint = String("tcp://127.0.0.1:*"))
      : ScanServer(std::move(context), endpoint, String("Product"), String("Vendor")) {
    setScannerPath(Util::FilePath(String(VODOVE_FAKE_SCANNER)));
  }
  double pollInterval() const override { return 0.02; }
  double workTimeout() const override { return work; }
  double launchTimeout() const override { return launch; }
  bool launchScanner(const String& endpoint) override {
    maxRunning = std::max(maxRunning, getRunningScanners() + 1);
    if (countZombies) mostZombies = std::max(mostZombies, zombieChildren());
    if (launches++ == 0) firstBatch = 0;
    if (getProgress().valid() == false) ++firstBatch;
    bool never = neverConnect;
    if (!modes.empty()) {
      never = modes.front();
      modes.pop_front();
    }
    if (never) return true;
    if (unreachable > 0) {
      // A real scanner that never asks: nobody listens where it connects.
      --unreachable;
      return ScanServer::launchScanner(String("tcp://127.0.0.1:1"));
    }
    return ScanServer::launchScanner(endpoint);
  }

  double work = 5.0;
  double launch = 5.0;
  // Per launch, in order: true starts nothing; afterwards `neverConnect`.
  std::deque<bool> modes;
  bool neverConnect = false;
  // Launches, after `modes`, of a scanner given an endpoint nobody binds.
  int unreachable = 0;
  int launches = 0;
  int maxRunning = 0;
  // Launches before the first recorded completion.
  int firstBatch = 0;
  // With countZombies, the most ended and unreaped children seen at a launch.
  bool countZombies = false;
  int mostZombies = 0;
};

struct Result {
  PluginInfo::State state;
  std::string text;
};

class ScanServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    folder = fs::temp_directory_path() / ("tavro-scan-server-" + std::to_string(getpid()) + "-" +
                                          std::to_string(++counter));
    fs::create_directories(folder);
    setenv("FAKE_SCANNER_DIR", folder.c_str(), 1);
  }
  void TearDown() override {
    // Every scanner started was reaped: no zombie and no process left running.
    int status = 0;
    const pid_t left = ::waitpid(-1, &status, WNOHANG);
    EXPECT_TRUE(left < 0 && errno == ECHILD) << (left > 0 ? "an unreaped child" : "a child still running");
    unsetenv("FAKE_SCANNER_DIR");
    fs::remove_all(folder);
  }

  static PluginID plugin(const std::string& leaf) { return PluginID::makeTDSP(String("/fake/" + leaf), 0); }

  static std::map<std::string, Result> results(ScanServer& server) {
    std::map<std::string, Result> out;
    server.receiveResults([&](const PluginID& id, PluginInfo::State state, const checked_value<String>& text) {
      const std::string key = id.tdsp.path.GetFileName().StdString();
      EXPECT_EQ(out.count(key), 0u) << "second result for " << key;
      out[key] = Result{state, text.valid() ? text.get().StdString() : std::string()};
    });
    return out;
  }

  // Files the fake scanners wrote, by prefix.
  std::vector<std::string> notes(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix + ".", 0) != 0) continue;
      std::ifstream in(entry.path());
      std::string text;
      std::getline(in, text);
      out.push_back(text);
    }
    return out;
  }

  std::shared_ptr<zmq::context_t> context = std::make_shared<zmq::context_t>();
  fs::path folder;
};



// What a scanned plug-in prints reaches the scan log, or nothing, and never
// the program's own output; the scanner reads nothing of the program's input.
TEST_F(ScanServerTest, WhatAScannerPrintsGoesToTheScanLogAndNeverToTheProgramsOutput) {
  const fs::path log = folder / "logs" / "scan.log";
  fs::create_directories(log.parent_path());
  struct Case {
    std::string log;
    bool logged;
  };
  for (const Case& c : {Case{log.string(), true}, Case{std::string(), false},
                        Case{(folder / "missing" / "scan.log").string(), false}}) {
    SCOPED_TRACE("log \"" + c.log + "\"");
    fs::remove(log);
    TestServer server(context);
    // Beside the program by default: the application's scan log.
    EXPECT_FALSE(server.getOutputLog().empty());
    server.setOutputLog(c.log);
    server.addPluginToScan(plugin("noisy-0"));
    server.addPluginToScan(plugin("noisy-1"));
    bool ran = false;
    const std::string output = TestSupport::capturedOutput(folder / "output.txt", [&] { ran = server.runNow(); });
    ASSERT_TRUE(ran);
    const auto got = results(server);
    ASSERT_EQ(got.size(), 2u);
    for (const auto& entry : got) EXPECT_EQ(entry.second.state, PluginInfo::Usable) << entry.first;
    EXPECT_EQ(output.find("noisy scanner"), std::string::npos) << output;
    const std::string logged = TestSupport::fileText(log);
    if (c.logged) {
      size_t outs = 0, errs = 0;
      for (size_t at = 0; (at = logged.find("standard output, input /dev/null", at)) != std::string::npos; ++at) ++outs;
      for (size_t at = 0; (at = logged.find("standard error", at)) != std::string::npos; ++at) ++errs;
      EXPECT_EQ(outs, 2u) << logged;
      EXPECT_EQ(errs, 2u) << logged;
    } else {
      EXPECT_EQ(logged, "");
    }
  }
}

TEST_F(ScanServerTest, SixPluginsStartFourScannersAndEachPluginIsScannedOnce) {
  TestServer server(context);
  ASSERT_TRUE(server.hasRouterSocket());
  std::vector<std::string> names;
  for (int i = 0; i < 6; ++i) {
    names.push_back("ok-" + std::to_string(i));
    server.addPluginToScan(plugin(names.back()));
  }
  server.addPluginToScan(plugin("ok-0"));  // a duplicate is not added
  ASSERT_TRUE(server.runNow());
  EXPECT_EQ(server.firstBatch, 4);
  EXPECT_EQ(server.maxRunning, 4);
  EXPECT_EQ(server.launches, 6);
  const auto got = results(server);
  ASSERT_EQ(got.size(), 6u);
  for (const std::string& name : names) {
    ASSERT_EQ(got.count(name), 1u) << name;
    EXPECT_EQ(got.at(name).state, PluginInfo::Usable) << name;
    EXPECT_EQ(got.at(name).text, "fake " + plugin(name).ToString().StdString());
  }
  EXPECT_EQ(notes("recorded").size(), 6u);
  EXPECT_FLOAT_EQ(server.getProgress().get(), 1.0f);
}

// A scanner that has done its work is waited for while the scan goes on, so
// a scan of thousands of plug-ins never holds more ended processes than
// scanners run at once.
TEST_F(ScanServerTest, ScannersThatHaveLeftAreReapedWhileTheScanGoesOn) {
  TestServer server(context);
  server.countZombies = true;
  const int count = 60;
  for (int i = 0; i < count; ++i) server.addPluginToScan(plugin("ok-" + std::to_string(i)));
  ASSERT_EQ(zombieChildren(), 0);
  ASSERT_TRUE(server.runNow());
  EXPECT_EQ(server.launches, count);
  EXPECT_EQ(results(server).size(), static_cast<size_t>(count));
  EXPECT_LE(server.mostZombies, ScanServer::kMaxScanners) << "ended scanners waited for only when the scan ended";
  EXPECT_EQ(zombieChildren(), 0);
}

TEST_F(ScanServerTest, ALaunchThatNeverConnectsFailsNobodyAndAHungScannerIsKilled) {
  TestServer server(context);
  server.launch = 0.4;
  server.work = 0.8;
  server.modes = {true};
  server.addPluginToScan(plugin("hang-0"));
  for (int i = 1; i < 6; ++i) server.addPluginToScan(plugin("ok-" + std::to_string(i)));
  const double start = Util::GetTimeSeconds();
  ASSERT_TRUE(server.runNow());
  EXPECT_LT(Util::GetTimeSeconds() - start, 10.0);
  const auto got = results(server);
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got.at("hang-0").state, PluginInfo::Scanning);
  EXPECT_EQ(got.at("hang-0").text, "");
  for (int i = 1; i < 6; ++i) EXPECT_EQ(got.at("ok-" + std::to_string(i)).state, PluginInfo::Usable) << i;
  const auto hung = notes("hang");
  ASSERT_EQ(hung.size(), 1u);
  const pid_t pid = static_cast<pid_t>(std::atol(hung[0].c_str()));
  ASSERT_GT(pid, 0);
  // Killed and reaped: no such process is left.
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

TEST_F(ScanServerTest, AStartedScannerThatNeverAsksIsKilledAndReapedAtTheEnd) {
  TestServer server(context);
  server.launch = 0.3;
  server.unreachable = 1;
  for (int i = 0; i < 3; ++i) server.addPluginToScan(plugin("ok-" + std::to_string(i)));
  ASSERT_TRUE(server.runNow());
  const auto got = results(server);
  ASSERT_EQ(got.size(), 3u);
  for (const auto& entry : got) EXPECT_EQ(entry.second.state, PluginInfo::Usable) << entry.first;
  // No child is left once the server has finished (zombie or running).
  int status = 0;
  const pid_t left = ::waitpid(-1, &status, WNOHANG);
  EXPECT_TRUE(left < 0 && errno == ECHILD) << (left > 0 ? "an unreaped child" : "a child still running");
}

TEST_F(ScanServerTest, WithoutAnOverrideTheScannerBesideTheProgramIsStarted) {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  const fs::path beside = fs::path(std::string(self, static_cast<size_t>(n))).parent_path() / "vodove-plugin-scanner";
  ScanServer server(context, String("tcp://127.0.0.1:*"), String("Product"), String("Vendor"));
  EXPECT_EQ(server.scannerPath().GetPathString().StdString(), beside.string());
  ASSERT_TRUE(fs::exists(beside)) << "the build puts the scanner beside the test program";
  // The scanner program answers an identity it cannot load with a state of
  // its own, not the one of a scan that never started.
  server.addPluginToScan(plugin("ok-0"));
  ASSERT_TRUE(server.runNow());
  const auto got = results(server);
  ASSERT_EQ(got.count("ok-0"), 1u);
  EXPECT_EQ(got.at("ok-0").state, PluginInfo::Failed);
}

TEST_F(ScanServerTest, WhenNoScannerEverConnectsTheWaitingPluginsGetState1) {
  TestServer server(context);
  server.launch = 0.2;
  server.neverConnect = true;
  server.addPluginToScan(plugin("ok-a"));
  server.addPluginToScan(plugin("ok-b"));
  ASSERT_TRUE(server.runNow());
  const auto got = results(server);
  ASSERT_EQ(got.size(), 2u);
  for (const auto& entry : got) {
    EXPECT_EQ(entry.second.state, PluginInfo::ScanNotStarted) << entry.first;
    EXPECT_EQ(entry.second.text, "") << entry.first;
  }
  // Every retired slot was tried again once, never more than four.
  EXPECT_LE(server.launches, 4);
}

TEST_F(ScanServerTest, AForeignCompletionGetsNoRecordAndACrashedScannerTimesOut) {
  TestServer server(context);
  server.work = 0.8;
  server.addPluginToScan(plugin("foreign-0"));
  server.addPluginToScan(plugin("crash-1"));
  ASSERT_TRUE(server.runNow());
  EXPECT_EQ(notes("foreign"), std::vector<std::string>{"unanswered"});
  const auto got = results(server);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got.at("foreign-0").state, PluginInfo::Scanning);
  EXPECT_EQ(got.at("crash-1").state, PluginInfo::Scanning);
}

TEST_F(ScanServerTest, AScannerThatCannotStartFailsEveryWaitingPlugin) {
  TestServer server(context);
  server.setScannerPath(Util::FilePath(String((folder / "no-such-scanner").string())));
  server.addPluginToScan(plugin("ok-a"));
  server.addPluginToScan(plugin("ok-b"));
  const double start = Util::GetTimeSeconds();
  ASSERT_TRUE(server.runNow());
  EXPECT_LT(Util::GetTimeSeconds() - start, 3.0);
  const auto got = results(server);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got.at("ok-a").state, PluginInfo::ScanNotStarted);
  EXPECT_EQ(got.at("ok-b").state, PluginInfo::ScanNotStarted);
}

TEST_F(ScanServerTest, ThousandsOfResultsWaitInTheRelayWithoutStoppingTheServer) {
  auto server = std::make_shared<TestServer>(context);
  server->setScannerPath(Util::FilePath(String((folder / "no-such-scanner").string())));
  const int count = 5000;
  for (int i = 0; i < count; ++i) server->addPluginToScan(plugin("ok-" + std::to_string(i)));
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread run([server, done] {
    server->runNow();
    *done = true;
  });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!*done && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (!*done) {
    run.detach();
    FAIL() << "the server stopped with the relay full";
  }
  run.join();
  const auto got = results(*server);
  EXPECT_EQ(got.size(), static_cast<size_t>(count));
  for (const auto& entry : got) EXPECT_EQ(entry.second.state, PluginInfo::ScanNotStarted);
}

TEST_F(ScanServerTest, NothingToScanOrAnEndpointInUseEndsAtOnceWithoutResults) {
  TestServer idle(context);
  ASSERT_TRUE(idle.runNow());
  EXPECT_EQ(idle.launches, 0);
  EXPECT_TRUE(results(idle).empty());

  zmq::socket_t holder(*context, zmq::socket_type::router);
  holder.bind("tcp://127.0.0.1:*");
  const std::string taken = holder.get(zmq::sockopt::last_endpoint);
  TestServer blocked(context, String(taken));
  EXPECT_FALSE(blocked.hasRouterSocket());
  blocked.addPluginToScan(plugin("ok-a"));
  const double start = Util::GetTimeSeconds();
  ASSERT_TRUE(blocked.runNow());
  EXPECT_LT(Util::GetTimeSeconds() - start, 1.0);
  EXPECT_EQ(blocked.launches, 0);
  EXPECT_TRUE(results(blocked).empty());
}

TEST_F(ScanServerTest, TwoServersAtOnceBothFinish) {
  TestServer first(context), second(context);
  for (int i = 0; i < 3; ++i) {
    first.addPluginToScan(plugin("ok-first-" + std::to_string(i)));
    second.addPluginToScan(plugin("ok-second-" + std::to_string(i)));
  }
  std::thread other([&] { second.runNow(); });
  first.runNow();
  other.join();
  const auto a = results(first), b = results(second);
  ASSERT_EQ(a.size(), 3u);
  ASSERT_EQ(b.size(), 3u);
  for (const auto& entry : a) {
    EXPECT_EQ(entry.first.rfind("ok-first-", 0), 0u);
    EXPECT_EQ(entry.second.state, PluginInfo::Usable);
  }
  for (const auto& entry : b) {
    EXPECT_EQ(entry.first.rfind("ok-second-", 0), 0u);
    EXPECT_EQ(entry.second.state, PluginInfo::Usable);
  }
}

// The test plays the scanner over a dealer socket of its own.
class ScriptedScanner {
 public:
  ScriptedScanner(zmq::context_t& context, const std::string& endpoint, const std::string& identity,
                  int receiveQueue = 1000)
      : socket(context, zmq::socket_type::dealer) {
    socket.set(zmq::sockopt::routing_id, identity);
    socket.set(zmq::sockopt::rcvhwm, receiveQueue);
    socket.connect(endpoint);
  }
  void send(std::vector<std::string> frames) {
    for (size_t i = 0; i < frames.size(); ++i)
      socket.send(zmq::buffer(frames[i]), i + 1 < frames.size() ? zmq::send_flags::sndmore : zmq::send_flags::none);
  }
  // The frames of the next message within `ms`, none when nothing came.
  std::vector<std::string> receive(int ms) {
    std::vector<std::string> frames;
    zmq::pollitem_t item{static_cast<void*>(socket), 0, ZMQ_POLLIN, 0};
    zmq::poll(&item, 1, std::chrono::milliseconds(ms));
    if (!(item.revents & ZMQ_POLLIN)) return frames;
    zmq::message_t m;
    do {
      (void)socket.recv(m, zmq::recv_flags::none);
      frames.push_back(m.to_string());
    } while (m.more());
    return frames;
  }
  zmq::socket_t socket;
};

TEST_F(ScanServerTest, FollowsTheExchangeFrameByFrame) {
  TestServer server(context);
  server.neverConnect = true;  // the test's sockets are the scanners
  server.launch = 30.0;
  server.addPluginToScan(plugin("a"));
  server.addPluginToScan(plugin("b"));
  server.addPluginToScan(plugin("c"));
  const std::string endpoint = server.getBoundEndpoint().StdString();
  std::thread run([&] { server.runNow(); });

  ScriptedScanner one(*context, endpoint, "one"), two(*context, endpoint, "two"), late(*context, endpoint, "late");
  // A request with a body is ignored; one with a fourth, empty frame is a request.
  one.send({"", "SCAN_WORKREQUEST", "x"});
  EXPECT_TRUE(one.receive(200).empty());
  one.send({"", "SCAN_WORKREQUEST", ""});
  std::vector<std::string> reply = one.receive(2000);
  ASSERT_EQ(reply.size(), 3u);
  EXPECT_EQ(reply[0], "");
  EXPECT_EQ(reply[1], "SCAN_WORKREPLY");
  const Vodove::ScanProtocol::WorkItem work = Vodove::ScanProtocol::ReadWorkItem(reply[2].data(), reply[2].size());
  EXPECT_EQ(work.pluginID, plugin("a"));
  EXPECT_EQ(work.hostVendor, String("Vendor"));
  EXPECT_EQ(work.hostProduct, String("Product"));

  two.send({"", "SCAN_WORKREQUEST"});
  reply = two.receive(2000);
  ASSERT_EQ(reply.size(), 3u);
  EXPECT_EQ(Vodove::ScanProtocol::ReadWorkItem(reply[2].data(), reply[2].size()).pluginID, plugin("b"));

  // A completion from a connection without work, or with an empty body, is dropped.
  const std::vector<uint8_t> done =
      Vodove::ScanProtocol::PackScanResult({PluginInfo::NotAnEffect, String("Synth"), plugin("a")});
  late.send({"", "SCAN_WORKCOMPLETE", std::string(done.begin(), done.end())});
  EXPECT_TRUE(late.receive(200).empty());
  one.send({"", "SCAN_WORKCOMPLETE", ""});
  EXPECT_TRUE(one.receive(200).empty());
  one.send({"", "SCAN_WORKCOMPLETE", std::string(done.begin(), done.end())});
  EXPECT_EQ(one.receive(2000), (std::vector<std::string>{"", "SCAN_WORKRECORDED"}));
  // Three launches were made; a fourth request is served, a fifth is not.
  late.send({"", "SCAN_WORKREQUEST"});
  reply = late.receive(2000);
  ASSERT_EQ(reply.size(), 3u);
  one.send({"", "SCAN_WORKREQUEST"});
  EXPECT_TRUE(one.receive(300).empty());
  for (ScriptedScanner* s : {&two, &late}) {
    const std::vector<uint8_t> ok = Vodove::ScanProtocol::PackScanResult({PluginInfo::Usable, String(), PluginID()});
    s->send({"", "SCAN_WORKCOMPLETE", std::string(ok.begin(), ok.end())});
    EXPECT_EQ(s->receive(2000).size(), 2u);
  }
  run.join();
  EXPECT_EQ(server.launches, 3);

  std::vector<std::pair<PluginID, PluginInfo::State>> got;
  server.receiveResults([&](const PluginID& id, PluginInfo::State state, const checked_value<String>& text) {
    got.emplace_back(id, state);
    if (state == PluginInfo::NotAnEffect) EXPECT_EQ(text.get(), String("Synth"));
    else EXPECT_FALSE(text.valid());
  });
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], std::make_pair(plugin("a"), PluginInfo::NotAnEffect));
  // The scripted completions named no plug-in: relayed as they came.
  EXPECT_EQ(got[1].first.kind, PluginID::None);
}

// A scanner that does not read its replies fills its queue; the work that
// no longer fits is refused by the router, and its plug-in waits for the
// next request instead of being lost to a reply nobody receives. Every
// plug-in is handed out exactly once, and every completion relayed once.
TEST_F(ScanServerTest, WorkAScannerCannotTakeWaitsForItsNextRequest) {
  const std::string endpoint = "inproc://scan-server-full-queue-" + std::to_string(getpid());
  TestServer server(context, String(endpoint));
  ASSERT_TRUE(server.hasRouterSocket());
  server.neverConnect = true;
  server.launch = 60.0;
  server.work = 60.0;
  constexpr int kPlugins = 700, kBlind = 550;
  std::set<std::string> all;
  for (int k = 0; k < kPlugins; ++k) {
    const std::string leaf = "p" + std::to_string(1000 + k);
    server.addPluginToScan(plugin(leaf));
    all.insert(leaf);
  }
  std::thread run([&] { server.runNow(); });

  // Room for one message on the scanner's side: the router's own queue
  // (1000 messages) bounds what waits for it.
  ScriptedScanner scanner(*context, endpoint, "deaf", 1);
  const std::vector<uint8_t> done = Vodove::ScanProtocol::PackScanResult({PluginInfo::Usable, String(), PluginID()});
  const std::string body(done.begin(), done.end());
  for (int k = 0; k < kBlind; ++k) {
    scanner.send({"", "SCAN_WORKREQUEST"});
    scanner.send({"", "SCAN_WORKCOMPLETE", body});
  }
  // Until the server has taken every completion it accepts.
  int relayed = 0;
  auto drainRelay = [&] {
    server.receiveResults([&](const PluginID&, PluginInfo::State, const checked_value<String>&) { ++relayed; });
  };
  for (int quiet = 0, last = -1; quiet < 10;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    drainRelay();
    quiet = relayed == last && relayed > 0 ? quiet + 1 : 0;
    last = relayed;
  }

  std::multiset<std::string> handed;
  auto take = [&](const std::vector<std::string>& reply) {
    if (reply.size() == 3 && reply[1] == "SCAN_WORKREPLY") {
      const auto work = Vodove::ScanProtocol::ReadWorkItem(reply[2].data(), reply[2].size());
      handed.insert(work.pluginID.tdsp.path.GetFileName().StdString());
      return true;
    }
    return false;
  };
  for (std::vector<std::string> reply = scanner.receive(500); !reply.empty(); reply = scanner.receive(200))
    take(reply);
  const int refused = kBlind - int(handed.size());
  EXPECT_GT(refused, 0) << "the queue never filled";
  EXPECT_EQ(relayed, int(handed.size())) << "a completion counts only for work that was received";

  // Read from now on: the refused plug-ins are handed out again.
  while (int(handed.size()) < kPlugins) {
    scanner.send({"", "SCAN_WORKREQUEST"});
    ASSERT_TRUE(take(scanner.receive(5000))) << handed.size() << " handed out";
    scanner.send({"", "SCAN_WORKCOMPLETE", body});
    ASSERT_EQ(scanner.receive(5000), (std::vector<std::string>{"", "SCAN_WORKRECORDED"}));
  }
  run.join();
  drainRelay();
  EXPECT_EQ(relayed, kPlugins);
  EXPECT_EQ(std::set<std::string>(handed.begin(), handed.end()), all);
  EXPECT_EQ(handed.size(), all.size()) << "a plug-in was handed out twice";
}

// Completions whose bodies do not read (a header announcing 2^32 - 1
// elements, a byte that starts no value, a body cut short) are recorded and
// answered like any other; where the relay is read they are passed over,
// and the result behind them still arrives in the same call.
TEST_F(ScanServerTest, UnreadableResultsArePassedOverAndTheNextOneArrives) {
  TestServer server(context);
  server.neverConnect = true;
  server.launch = 30.0;
  const std::string bad[] = {std::string("\xdd\xff\xff\xff\xff", 5), std::string("\xc1", 1),
                             std::string("\x93\x02", 2)};
  for (const char* leaf : {"a", "b", "c", "d"}) server.addPluginToScan(plugin(leaf));
  const std::string endpoint = server.getBoundEndpoint().StdString();
  std::thread run([&] { server.runNow(); });
  for (int k = 0; k < 4; ++k) {
    ScriptedScanner scanner(*context, endpoint, "scanner-" + std::to_string(k));
    scanner.send({"", "SCAN_WORKREQUEST"});
    const std::vector<std::string> reply = scanner.receive(5000);
    ASSERT_EQ(reply.size(), 3u);
    const PluginID id = Vodove::ScanProtocol::ReadWorkItem(reply[2].data(), reply[2].size()).pluginID;
    std::string body;
    if (k < 3) {
      body = bad[k];
    } else {
      const std::vector<uint8_t> ok = Vodove::ScanProtocol::PackScanResult({PluginInfo::Usable, String("fine"), id});
      body.assign(ok.begin(), ok.end());
    }
    scanner.send({"", "SCAN_WORKCOMPLETE", body});
    EXPECT_EQ(scanner.receive(5000), (std::vector<std::string>{"", "SCAN_WORKRECORDED"})) << k;
  }
  run.join();
  const std::map<std::string, Result> got = results(server);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got.begin()->first, "d");
  EXPECT_EQ(got.begin()->second.state, PluginInfo::Usable);
  EXPECT_EQ(got.begin()->second.text, "fine");
}

// Signals that interrupt the server's wait (a handler installed without
// SA_RESTART, as a profiler or a host may) neither end the run nor lose work.
TEST_F(ScanServerTest, InterruptedWaitsKeepTheRunGoing) {
  struct sigaction quiet {}, previous{};
  quiet.sa_handler = [](int) {};
  sigemptyset(&quiet.sa_mask);
  quiet.sa_flags = 0;
  ASSERT_EQ(0, ::sigaction(SIGUSR1, &quiet, &previous));
  TestServer server(context);
  server.neverConnect = true;
  server.launch = 30.0;
  server.addPluginToScan(plugin("a"));
  const std::string endpoint = server.getBoundEndpoint().StdString();
  std::thread run([&] { server.runNow(); });
  for (int k = 0; k < 20; ++k) {
    ::pthread_kill(run.native_handle(), SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ScriptedScanner scanner(*context, endpoint, "after-signals");
  scanner.send({"", "SCAN_WORKREQUEST"});
  const std::vector<std::string> reply = scanner.receive(5000);
  ASSERT_EQ(reply.size(), 3u) << "the run ended";
  const std::vector<uint8_t> ok = Vodove::ScanProtocol::PackScanResult({PluginInfo::Usable, String(), plugin("a")});
  scanner.send({"", "SCAN_WORKCOMPLETE", std::string(ok.begin(), ok.end())});
  EXPECT_EQ(scanner.receive(5000).size(), 2u);
  run.join();
  ::sigaction(SIGUSR1, &previous, nullptr);
  const std::map<std::string, Result> got = results(server);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got.begin()->second.state, PluginInfo::Usable);
}

}  // namespace
