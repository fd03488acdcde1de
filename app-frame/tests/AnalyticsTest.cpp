#include "app-frame/Analytics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cmath>
#include <ctime>
#include <limits>
#include <set>
#include <thread>

#include "AppFrameTestSupport.h"
#include "TsBase/Network/Http.h"
#include "TsBase/Network/tests/TestHttpServer.h"
#include "TsBase/Util/SystemInfo.h"

namespace {

using Analytics::Event;
using NetworkTest::TestHttpServer;

// Every value is percent-encoded, so the hyphens and full stops too.
const char* const kCommon = "v=1&tid=XX%2D12345%2D6&cid=42&uid=42&an=Tavro%207%20Application&av=7%2E0%2E1299";

struct Recorder : Analytics::AnalyticsDispatcher {
  std::vector<Event> events;
  bool Dispatch(const Event& event) override {
    events.push_back(event);
    return true;
  }
};

std::shared_ptr<Event> Nested(const Event& e) { return std::make_shared<Event>(e); }

void Configure(Analytics::HitDispatcher& d) {
  d.SetSettings("XX-12345-6", "42", "42", "Tavro 7 Application", "7.0.1299");
}

// A fresh analytics domain per test.
String Domain() {
  (void)AppFrameTest::scratchFolder();
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  static int serial = 0;
  return String("com.tessaly.test.analytics.%1.%2").Arg(String(info->name())).Arg(++serial);
}

bool WaitAllFinished(const Analytics::HitDispatcher& d) {
  for (int i = 0; i < 5000; ++i) {
    bool all = true;
    for (const auto& client : d.GetPool()) all = client->IsFinished() && all;
    if (all) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// Fields of a hit body, in order.
std::vector<std::string> Fields(const std::string& body) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    out.push_back(body.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

TEST(AnalyticsHit, PayloadOfEventsAndScreenViews) {
  Event deep("L0", "a0", Nested(Event("L1", "a1", Nested(Event("L2", "a2", Nested(Event("L3", "a3", 9u)))))));
  Event inactiveDeep("L0", "a0", Nested(Event("L1", "a1", Nested(Event("L2", "a2", Nested(Event()))))));
  struct Case {
    const char* name;
    Event event;
    const char* expected;
  } cases[] = {
      {"unsigned", Event("Export", "WAV File", 2u), "&t=event&ec=Export&ea=WAV%20File&ev=2"},
      {"text", Event("Open", "File", String("a&b c=d")), "&t=event&ec=Open&ea=File&el=a%26b%20c%3Dd"},
      {"signed", Event("Gain", "Set", int32_t(-5)), "&t=event&ec=Gain&ea=Set&ev=-5"},
      {"float half up", Event("F", "x", 2.5f), "&t=event&ec=F&ea=x&ev=3"},
      {"float half down", Event("F", "x", -2.5f), "&t=event&ec=F&ea=x&ev=4294967293"},
      {"float", Event("F", "x", 2.4f), "&t=event&ec=F&ea=x&ev=2"},
      {"bool", Event("B", "x", true), "&t=event&ec=B&ea=x&ev=1"},
      {"nested", Event("A", "B", Nested(Event("C", "D", 7u))), "&t=event&ec=A&ea=B&ec=C&ea=D&ev=7"},
      {"two nested levels, the third adds nothing", deep,
       "&t=event&ec=L0&ea=a0&ec=L1&ea=a1&ec=L2&ea=a2"},
      {"unsent level is not checked", inactiveDeep, "&t=event&ec=L0&ea=a0&ec=L1&ea=a1&ec=L2&ea=a2"},
      {"screen view", Event("UI", "Show", String("Main Window"), Event::HitScreenView),
       "&t=screenview&cd=Main%20Window"},
      {"screen name cannot add parameters", Event("UI", "Show", String("A&t=event"), Event::HitScreenView),
       "&t=screenview&cd=A%26t%3Devent"},
      {"screen view without a name", Event("UI", "Show", 3u, Event::HitScreenView), "&t=screenview"},
  };
  Analytics::HitDispatcher d;
  Configure(d);
  for (const Case& c : cases) {
    String payload;
    ASSERT_TRUE(d.BuildPayload(c.event, payload)) << c.name;
    EXPECT_EQ(payload.StdString(), std::string(kCommon) + c.expected) << c.name;
  }
}

TEST(AnalyticsHit, InvalidEventsAndMissingSettingsSendNothing) {
  Event inactive("A", "B");
  inactive.active = false;
  Event inactiveNested("A", "B", Nested(inactive));
  Event selfNested("A", "B");
  struct Case {
    const char* name;
    Event event;
  } cases[] = {
      {"empty category", Event("", "B", 1u)},
      {"inactive", inactive},
      {"nested with empty category", Event("A", "B", Nested(Event("", "D")))},
      {"nested inactive", inactiveNested},
      {"null nested", Event("A", "B", std::shared_ptr<Event>())},
      {"unknown hit type", Event("A", "B", 1u, 2)},
      {"not a number", Event("A", "B", std::numeric_limits<float>::quiet_NaN())},
      {"infinite", Event("A", "B", std::numeric_limits<float>::infinity())},
  };
  TestHttpServer server;
  Analytics::HitDispatcher d;
  Configure(d);
  d.SetEndpoint(server.url("/collect").c_str());
  for (const Case& c : cases) {
    String payload;
    EXPECT_FALSE(d.BuildPayload(c.event, payload)) << c.name;
    EXPECT_FALSE(d.Dispatch(c.event)) << c.name;
  }
  for (int missing = 0; missing < 5; ++missing) {
    String s[5] = {"XX-1-1", "1", "1", "App", "1.0"};
    s[missing] = String();
    Analytics::HitDispatcher partial;
    partial.SetSettings(s[0], s[1], s[2], s[3], s[4]);
    partial.SetEndpoint(server.url("/collect").c_str());
    EXPECT_FALSE(partial.Dispatch(Event("A", "B"))) << missing;
    EXPECT_TRUE(partial.GetPool().empty());
  }
  Analytics::HitDispatcher noEndpoint;
  Configure(noEndpoint);
  EXPECT_FALSE(noEndpoint.Dispatch(Event("A", "B")));
  EXPECT_TRUE(d.GetPool().empty());
  EXPECT_TRUE(server.requests().empty());
}

TEST(AnalyticsHit, PostsThroughAPoolThatReusesFinishedClients) {
  std::atomic<bool> release{false};
  TestHttpServer server([&](const TestHttpServer::Request&) {
    for (int i = 0; i < 5000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return TestHttpServer::Reply();
  });
  Analytics::HitDispatcher d;
  Configure(d);
  d.SetEndpoint(server.url("/collect").c_str());

  ASSERT_TRUE(d.Dispatch(Event("Export", "WAV File", 2u)));
  ASSERT_TRUE(d.Dispatch(Event("Export", "AIFF File", 1u)));
  EXPECT_EQ(d.GetPool().size(), 2u);
  ASSERT_TRUE(server.waitForRequests(2));
  release = true;
  ASSERT_TRUE(WaitAllFinished(d));

  release = false;
  ASSERT_TRUE(d.Dispatch(Event("Export", "MP3 File", 3u)));
  ASSERT_EQ(d.GetPool().size(), 2u);
  EXPECT_FALSE(d.GetPool()[0]->IsFinished());
  EXPECT_TRUE(d.GetPool()[1]->IsFinished());
  ASSERT_TRUE(server.waitForRequests(3));
  release = true;
  ASSERT_TRUE(WaitAllFinished(d));

  std::vector<TestHttpServer::Request> seen = server.requests();
  ASSERT_EQ(seen.size(), 3u);
  std::set<std::string> bodies;
  for (const auto& r : seen) {
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/collect");
    bodies.insert(r.body);
  }
  EXPECT_TRUE(bodies.count(std::string(kCommon) + "&t=event&ec=Export&ea=WAV%20File&ev=2"));
  EXPECT_TRUE(bodies.count(std::string(kCommon) + "&t=event&ec=Export&ea=MP3%20File&ev=3"));
}

TEST(AnalyticsManager, GatesQueuesAndFlushesInOrder) {
  auto recorder = std::make_shared<Recorder>();
  Analytics::AnalyticsManager manager(recorder);
  EXPECT_FALSE(manager.IsEnabled());
  manager.SendEvent(Event("Dropped", "x"), true);
  manager.SendEvent(Event("Dropped", "y"), false);
  EXPECT_TRUE(recorder->events.empty());
  EXPECT_EQ(manager.GetQueuedCount(), 0u);

  manager.SetEnabled(true);
  manager.SendEvent(Event("Q", "1"), false);
  manager.SendEvent(Event("Now", "x"), true);
  manager.SendEvent(Event("Q", "2"), false);
  ASSERT_EQ(recorder->events.size(), 1u);
  EXPECT_EQ(recorder->events[0].category, String("Now"));

  manager.SetEnabled(false);
  manager.Flush();  // kept while disabled
  EXPECT_EQ(manager.GetQueuedCount(), 2u);
  manager.SendEvent(Event("Dropped", "z"), true);
  EXPECT_EQ(recorder->events.size(), 1u);

  manager.SetEnabled(true);
  manager.Flush();
  ASSERT_EQ(recorder->events.size(), 3u);
  EXPECT_EQ(recorder->events[1].action, String("1"));
  EXPECT_EQ(recorder->events[2].action, String("2"));
  EXPECT_EQ(manager.GetQueuedCount(), 0u);

  manager.SetEnableGate([] { return false; });
  manager.SetEnabled(true);
  EXPECT_FALSE(manager.IsEnabled());
}

TEST(AnalyticsSetup, ClientIdAndEndpointSettings) {
  Util::ConfigFile store(Domain());
  const String id = Analytics::GetOrCreateClientId(store);
  EXPECT_EQ(Analytics::GetOrCreateClientId(store), id);
  EXPECT_EQ(store.GetString("GenteratedRandomID", ""), id);
  // Identifiers made one after the other, within the same second, are
  // random version 4 UUIDs, all different.
  std::set<std::string> made;
  for (int i = 0; i < 64; ++i) {
    store.SetString("GenteratedRandomID", "");
    const std::string text = Analytics::GetOrCreateClientId(store).StdString();
    ASSERT_EQ(text.size(), 36u) << text;
    for (size_t k = 0; k < text.size(); ++k) {
      if (k == 8 || k == 13 || k == 18 || k == 23)
        ASSERT_EQ(text[k], '-') << text;
      else
        ASSERT_TRUE(std::isxdigit(static_cast<unsigned char>(text[k])) && !std::isupper(text[k])) << text;
    }
    EXPECT_EQ(text[14], '4') << text;
    EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
    made.insert(text);
  }
  EXPECT_EQ(made.size(), 64u);

  EXPECT_EQ(Analytics::GetCollectEndpoint(store), String("https://analytics.tessaly.com/collect"));
  struct Case {
    const char* scheme;
    const char* host;
    const char* endpoint;
  } cases[] = {
      {"http", "127.0.0.1:8080", "http://127.0.0.1:8080/collect"},
      {"HTTPS", "collect.example", "https://collect.example/collect"},
      {"ftp", "collect.example", "https://collect.example/collect"},
      {"https", "evil.example/path?x=", ""},
      {"https", "user@host", ""},
      {"https", "two words", ""},
  };
  for (const Case& c : cases) {
    store.SetString("AnalyticsScheme", c.scheme);
    store.SetString("AnalyticsHost", c.host);
    EXPECT_EQ(Analytics::GetCollectEndpoint(store).StdString(), c.endpoint) << c.host;
  }
}

class AnalyticsCreateTest : public ::testing::Test {
 protected:
  AnalyticsCreateTest() : store(Domain()) {
    store.SetString("AnalyticsScheme", "http");
    store.SetString("AnalyticsHost", server.hostAndPort().c_str());
  }

  std::shared_ptr<Analytics::AnalyticsManager> create(bool allowed = true) {
    return Analytics::CreateAnalyticsManager("Tavro 7 Application", "7.0.1299", "XX-12345-6", store, allowed);
  }
  static const Analytics::HitDispatcher& dispatcherOf(const std::shared_ptr<Analytics::AnalyticsManager>& m) {
    return dynamic_cast<const Analytics::HitDispatcher&>(*m->GetDispatcher());
  }

  TestHttpServer server;
  Util::ConfigFile store;
};

TEST_F(AnalyticsCreateTest, WithoutConsentNothingIsStoredOrSent) {
  auto manager = create();
  EXPECT_FALSE(manager->IsEnabled());
  EXPECT_EQ(store.GetString("GenteratedRandomID", ""), String(""));
  manager->SendEvent(Event("Export", "WAV File", 2u), true);
  manager->SetEnabled(true);  // the store holds no consent yet
  EXPECT_FALSE(manager->IsEnabled());
  manager->SendEvent(Event("Export", "WAV File", 2u), true);
  EXPECT_TRUE(dispatcherOf(manager).GetPool().empty());
  EXPECT_EQ(store.GetString("GenteratedRandomID", ""), String(""));
  EXPECT_EQ(store.GetString("Usage/OS", "unset"), String("unset"));

  // The user allows it: switching on now works and makes the identifier.
  store.SetBool("EnableAnalytics", true);
  manager->SetEnabled(true);
  ASSERT_TRUE(manager->IsEnabled());
  const String id = store.GetString("GenteratedRandomID", "");
  ASSERT_FALSE(id.IsEmpty());
  manager->SendEvent(Event("Export", "WAV File", 2u), true);
  ASSERT_TRUE(server.waitForRequests(1));
  const std::vector<std::string> fields = Fields(server.requests()[0].body);
  ASSERT_GE(fields.size(), 3u);
  // Form-encoded: the identifier's hyphens travel as %2D.
  const std::string sent = Network::UrlEncode(id, String("+")).StdString();
  EXPECT_EQ(fields[2], "cid=" + sent);
  EXPECT_EQ(fields[3], "uid=" + sent);
}

TEST_F(AnalyticsCreateTest, WithConsentTheUsageProfileIsSentOncePerChange) {
  store.SetBool("EnableAnalytics", true);
  {
    auto notAllowed = create(false);
    EXPECT_FALSE(notAllowed->IsEnabled());
    EXPECT_TRUE(dispatcherOf(notAllowed).GetPool().empty());
  }
  auto manager = create();
  ASSERT_TRUE(manager->IsEnabled());
  ASSERT_TRUE(server.waitForRequests(2));
  ASSERT_TRUE(WaitAllFinished(dispatcherOf(manager)));

  String os = Util::GetOSVersionString();
  const std::string cores = std::to_string(std::max(1u, Util::GetProcessorCount()));
  std::set<std::string> categories;
  for (const auto& request : server.requests()) {
    const std::vector<std::string> f = Fields(request.body);
    ASSERT_EQ(f.size(), 10u) << request.body;
    EXPECT_EQ(f[6], "t=event");
    categories.insert(f[7]);
    if (f[7] == "ec=LogicalCores") {
      EXPECT_EQ(f[8], "ea=" + cores);
      EXPECT_EQ(f[9], "el=" + cores);
    } else {
      EXPECT_EQ(f[7], "ec=OS");
      EXPECT_EQ(f[8], "ea=" + Network::UrlEncode(os, "%20").StdString());
      EXPECT_EQ(f[9], "el=" + Network::UrlEncode(os, "%20").StdString());
    }
  }
  EXPECT_EQ(categories.size(), 2u);
  EXPECT_EQ(store.GetString("Usage/OS", ""), os.IsNull() ? String("") : os);
  EXPECT_EQ(store.GetUInt("Usage/NumCpuCores", 0), std::max(1u, Util::GetProcessorCount()));

  auto again = create();
  EXPECT_TRUE(again->IsEnabled());
  EXPECT_TRUE(dispatcherOf(again).GetPool().empty());
}

TEST(AnalyticsDaily, SentOncePerDayWithTheDaysSinceTheLast) {
  auto recorder = std::make_shared<Recorder>();
  Analytics::AnalyticsManager manager(recorder);
  manager.SetEnabled(true);
  Util::ConfigFile preferences(Domain());

  EXPECT_TRUE(Analytics::SendDailyUseEvent(manager, preferences, "Tavro7App (Days)"));
  EXPECT_FALSE(Analytics::SendDailyUseEvent(manager, preferences, "Tavro7App (Days)"));
  const int today = preferences.GetInt("AnalyticsDayLastOpened", 0);
  EXPECT_EQ(today, static_cast<int>(static_cast<uint32_t>(std::time(nullptr)) / 86400u));
  preferences.SetInt("AnalyticsDayLastOpened", today - 3);
  EXPECT_TRUE(Analytics::SendDailyUseEvent(manager, preferences, "Tavro7App (Days)"));

  ASSERT_EQ(recorder->events.size(), 2u);
  EXPECT_EQ(recorder->events[0].category, String("Use Frequency"));
  EXPECT_EQ(recorder->events[0].action, String("Tavro7App (Days)"));
  EXPECT_EQ(std::get<uint32_t>(recorder->events[0].detail), 1u);
  EXPECT_EQ(std::get<uint32_t>(recorder->events[1].detail), 3u);
  EXPECT_EQ(preferences.GetInt("AnalyticsDayLastOpened", 0), today);
}

TEST(AnalyticsCommands, PostEventAndEnableAnalyticsReachTheManager) {
  struct Receiver : Trackable {};
  auto recorder = std::make_shared<Recorder>();
  auto manager = std::make_shared<Analytics::AnalyticsManager>(recorder);
  Command::CommandManager commands;
  const String prefs = Domain();
  Util::ConfigFile preferences(prefs);
  {
    Receiver receiver;
    Analytics::ConnectAnalyticsCommands(commands, manager, prefs, &receiver);

    EXPECT_TRUE(commands.dispatchInvocation(Command::EnableAnalyticsCommand(true)));
    EXPECT_TRUE(manager->IsEnabled());
    EXPECT_TRUE(commands.dispatchInvocation(Command::PostEventCommand(Event("Export", "WAV File", 2u))));
    ASSERT_EQ(recorder->events.size(), 1u);
    EXPECT_EQ(recorder->events[0].action, String("WAV File"));

    EXPECT_TRUE(commands.dispatchInvocation(Command::EnableAnalyticsCommand(false)));
    EXPECT_FALSE(manager->IsEnabled());
    preferences.SetBool("EnableAnalyticsFromCode", false);
    commands.dispatchInvocation(Command::EnableAnalyticsCommand(true));
    EXPECT_FALSE(manager->IsEnabled());
  }
  // The receiver is gone: its handlers with it.
  preferences.SetBool("EnableAnalyticsFromCode", true);
  commands.dispatchInvocation(Command::EnableAnalyticsCommand(true));
  EXPECT_FALSE(manager->IsEnabled());
}

}  // namespace
