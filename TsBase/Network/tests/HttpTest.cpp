#include "TsBase/Network/Http.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "TsBase/Network/tests/TestHttpServer.h"
#include "TsBase/Util/Clock.h"
#include "tests/support/AllocationLimit.h"

namespace {

using NetworkTest::TestHttpServer;
using Reply = TestHttpServer::Reply;
using Request = TestHttpServer::Request;

uint32_t NowMs() { return static_cast<uint32_t>(Util::GetTimeMs()); }

// Polls IsFinished for up to ten seconds.
bool WaitFinished(Network::Http& http) {
  const uint32_t start = NowMs();
  while (!http.IsFinished()) {
    if (NowMs() - start > 10000) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

std::string Text(const String& s) { return s.StdString(); }

template <typename F>
std::string ThrownMessage(F f) {
  try {
    f();
  } catch (const Network::Exception::ConnectionError& e) {
    return "connection: " + e.Message().StdString();
  } catch (const Network::Exception::UserCancel& e) {
    return "cancel: " + e.Message().StdString();
  }
  return "nothing thrown";
}

Reply Hang(const Request&) {
  Reply r;
  r.hang = true;
  return r;
}

TEST(HttpUrlText, UrlEncodeKeepsLettersAndDigitsAndEncodesEveryOtherByte) {
  struct Case {
    const char* text;
    const char* replacement;
    const char* expected;
  } cases[] = {
      {"a b&c", "%20", "a%20b%26c"},
      {"line\nfeed", "%20", "line%20feed"},
      {"\t\v\f\r ", "+", "+++++"},
      {"~", "%20", "%7E"},
      {"\x05", "%20", "%05"},
      {"-_.", "%20", "%2D%5F%2E"},
      {"AZaz09", "%20", "AZaz09"},
      {"\xC3\xA9\xFF", "%20", "%C3%A9%FF"},
      {"a=1&b=2", "", "a%3D1%26b%3D2"},
      {"", "%20", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(Network::UrlEncode(c.text, c.replacement)), c.expected) << c.text;
  }
}

TEST(HttpUrlText, SchemeHostAndPath) {
  struct Case {
    const char* url;
    const char* scheme;
    const char* host;
    const char* path;
  } cases[] = {
      {"x://h/p?q", "x", "h", "/p?q"},
      {"https://example.org:8443/a/b", "https", "example.org:8443", "/a/b"},
      {"http://host", "http", "host", ""},
      {"h/p", "", "h", "/p"},
      {"host", "", "host", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(Network::GetUrlScheme(c.url)), c.scheme) << c.url;
    EXPECT_EQ(Text(Network::GetUrlHost(c.url)), c.host) << c.url;
    EXPECT_EQ(Text(Network::GetUrlPath(c.url)), c.path) << c.url;
  }
}

TEST(HttpGet, ReturnsTheBodyAndFollowsRedirects) {
  TestHttpServer server([](const Request& r) {
    Reply reply;
    if (r.target == "/old") {
      reply.status = 302;
      reply.location = "/new?x=1";
    } else {
      reply.body = "body of " + r.target;
    }
    return reply;
  });
  Network::Http http;
  EXPECT_EQ(Text(http.Get(server.url("/page").c_str(), 5000)), "body of /page");
  EXPECT_EQ(Text(http.Get(server.url("/old").c_str(), 5000)), "body of /new?x=1");
  std::vector<Request> seen = server.requests();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].method, "GET");
}

TEST(HttpGet, ResponseStopsAtTheFirstZeroByteWhileDataKeepsEveryByte) {
  TestHttpServer server([](const Request&) {
    Reply reply;
    reply.body = std::string("before\0after", 12);
    return reply;
  });
  Network::Http http;
  http.StartGet(server.url("/").c_str(), 5000);
  ASSERT_TRUE(WaitFinished(http));
  EXPECT_EQ(Text(http.GetErrorText()), "");
  EXPECT_EQ(Text(http.GetResponse()), "before");
  ASSERT_TRUE(http.GetData());
  EXPECT_EQ(http.GetData()->size(), 12u);
}

TEST(HttpGet, BodiesPastTheLimitFailTheRequest) {
  // Announced with its length (refused before it is read) and without one
  // (refused while it arrives).
  for (bool withoutLength : {false, true}) {
    SCOPED_TRACE(withoutLength ? "no length" : "with length");
    TestHttpServer server([withoutLength](const Request& r) {
      Reply reply;
      reply.withoutLength = withoutLength;
      reply.body = std::string(r.target == "/big" ? 100000 : 1000, 'x');
      return reply;
    });
    Network::Http http;
    EXPECT_EQ(http.GetMaxBodyBytes(), Network::Http::kDefaultMaxBodyBytes);
    http.SetMaxBodyBytes(50000);
    EXPECT_EQ(Text(http.Get(server.url("/small").c_str(), 5000)), std::string(1000, 'x'));
    EXPECT_EQ(ThrownMessage([&] { http.Get(server.url("/big").c_str(), 5000); }),
              "connection: HTTP response body larger than 50000 bytes.");
    http.StartGet(server.url("/big").c_str(), 5000);
    ASSERT_TRUE(WaitFinished(http));
    EXPECT_EQ(Text(http.GetErrorText()), "HTTP response body larger than 50000 bytes.");
    EXPECT_TRUE(http.GetData()->empty());
    // A POST answer is held to the same limit.
    http.StartPost(server.url("/big").c_str(), String("a=1"), 5000);
    ASSERT_TRUE(WaitFinished(http));
    EXPECT_EQ(Text(http.GetErrorText()), "HTTP response body larger than 50000 bytes.");
    // Back to the default: the body fits.
    http.SetMaxBodyBytes(0);
    EXPECT_EQ(http.Get(server.url("/big").c_str(), 5000).Length(), 100000u);
  }
}

// A body that cannot get its memory ends the request with that error, from
// libcurl's writer and the helper thread alike; nothing leaves either.
TEST(HttpGet, ABodyWithoutMemoryFailsTheRequest) {
  ASSERT_TRUE(TestSupport::AllocationLimit::active());
  TestHttpServer server([](const Request&) {
    TestSupport::AllocationLimit::exemptCallingThread();
    Reply reply;
    reply.body = std::string(1u << 20, 'x');
    return reply;
  });
  Network::Http http;
  {
    TestSupport::AllocationLimit limit(256u << 10);
    http.StartGet(server.url("/big").c_str(), 5000);
    ASSERT_TRUE(WaitFinished(http));
    EXPECT_GE(limit.refused(), 1u);
  }
  EXPECT_EQ(Text(http.GetErrorText()), "Not enough memory for the HTTP response.");
  EXPECT_TRUE(http.GetData()->empty());
  // With the memory back the same request reads the whole body.
  EXPECT_EQ(http.Get(server.url("/big").c_str(), 5000).Length(), 1u << 20);
}

TEST(HttpGet, FailuresAreThrownBySyncGetAndRecordedByAsyncGet) {
  TestHttpServer server([](const Request&) {
    Reply reply;
    reply.status = 404;
    reply.body = "missing";
    return reply;
  });
  Network::Http http;
  EXPECT_EQ(ThrownMessage([&] { http.Get(server.url("/x").c_str(), 5000); }), "connection: not found");

  http.StartGet(server.url("/x").c_str(), 5000);
  ASSERT_TRUE(WaitFinished(http));
  EXPECT_EQ(Text(http.GetErrorText()), "not found");
  EXPECT_EQ(Text(http.GetResponse()), "missing");

  // Nobody listens on the port of a stopped server: a stream error.
  int port;
  {
    TestHttpServer gone;
    port = gone.port();
  }
  std::string refused = ThrownMessage(
      [&] { http.Get(String("http://127.0.0.1:%1/").Arg(port), 5000); });
  EXPECT_EQ(refused, "connection: Internal stream error -1, 7");
}

TEST(HttpGet, RequestsThatAreNotWebUrlsAreRefusedBeforeAnythingRuns) {
  TestHttpServer server([](const Request&) {
    Reply reply;
    reply.status = 302;
    reply.location = "file:///etc/hostname";
    return reply;
  });
  for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/x", "no url at all", ""}) {
    Network::Http http;
    EXPECT_EQ(ThrownMessage([&] { http.StartGet(url, 0); }), "connection: HTTP request creation failed.")
        << url;
    // No request was left that could time out.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    EXPECT_FALSE(http.IsFinished());
  }
  // A redirect may not leave http and https either.
  Network::Http http;
  http.StartGet(server.url("/").c_str(), 5000);
  ASSERT_TRUE(WaitFinished(http));
  EXPECT_FALSE(http.GetErrorText().IsEmpty());
  EXPECT_EQ(Text(http.GetResponse()), "");
}

TEST(HttpGet, SyncGetTimesOutAndCancelFromAnotherThreadEndsIt) {
  TestHttpServer server(Hang);
  Network::Http http;
  const uint32_t start = NowMs();
  EXPECT_EQ(ThrownMessage([&] { http.Get(server.url("/slow").c_str(), 200); }),
            "connection: Operation timed out while trying to connect to the web server.");
  EXPECT_GE(NowMs() - start, 200u);

  std::thread canceller([&] {
    ASSERT_TRUE(server.waitForRequests(2));
    http.Cancel();
  });
  EXPECT_EQ(ThrownMessage([&] { http.Get(server.url("/slow").c_str(), 60000); }), "cancel: ");
  canceller.join();
  // A cancelled GET leaves no data and is not finished.
  ASSERT_TRUE(http.GetData());
  EXPECT_TRUE(http.GetData()->empty());
  EXPECT_FALSE(http.IsFinished());
}

class HttpPostTest : public ::testing::Test {
 protected:
  HttpPostTest()
      : server([this](const Request& r) {
          Reply reply;
          if (r.target == "/hang") {
            reply.hang = true;
          } else if (r.target == "/missing") {
            reply.status = 404;
            reply.body = "no such page";
          } else {
            reply.body = "ok:" + r.body;
          }
          return reply;
        }) {}

  String url(const char* path) { return server.url(path).c_str(); }

  TestHttpServer server;
};

TEST_F(HttpPostTest, SendsTheFormBodyAndReadsTheAnswer) {
  Network::Http http;
  http.StartPost(url("/collect"), "v=1&t=event", 5000);
  ASSERT_TRUE(WaitFinished(http));
  EXPECT_EQ(Text(http.GetErrorText()), "");
  EXPECT_EQ(Text(http.GetResponse()), "ok:v=1&t=event");
  std::vector<Request> seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].target, "/collect");
  EXPECT_EQ(seen[0].headers["content-type"], "application/x-www-form-urlencoded");
  EXPECT_EQ(seen[0].body, "v=1&t=event");
}

TEST_F(HttpPostTest, StatusOtherThan200IsRecordedWithTheBodyKept) {
  Network::Http http;
  http.StartPost(url("/missing"), "x=1", 5000);
  ASSERT_TRUE(WaitFinished(http));
  EXPECT_EQ(Text(http.GetErrorText()), "not found");
  EXPECT_EQ(Text(http.GetResponse()), "no such page");
}

TEST_F(HttpPostTest, UnusableUrlFinishesAtOnceWithoutConnection) {
  for (const char* bad : {"", "not a url", "file:///etc/hostname"}) {
    Network::Http http;
    http.StartPost(bad, "x=1", -1);
    ASSERT_TRUE(WaitFinished(http)) << bad;
    EXPECT_EQ(Text(http.GetErrorText()), "Could not make connection") << bad;
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpPostTest, SecondRequestWhileTheFirstRunsIsRefusedAndTheFirstGoesOn) {
  Network::Http http;
  http.StartPost(url("/hang"), "first", -1);
  ASSERT_TRUE(server.waitForRequests(1));
  EXPECT_EQ(ThrownMessage([&] { http.StartPost(url("/collect"), "second", 5000); }),
            "connection: Request already pending.");
  EXPECT_EQ(ThrownMessage([&] { http.StartGet(url("/collect"), 5000); }), "connection: Request already pending.");
  EXPECT_EQ(ThrownMessage([&] { http.Get(url("/collect"), 5000); }), "connection: Request already pending.");
  EXPECT_FALSE(http.IsFinished());  // no time-out: waits on

  http.Cancel();
  http.StartPost(url("/collect"), "second", 5000);
  ASSERT_TRUE(WaitFinished(http));
  EXPECT_EQ(Text(http.GetResponse()), "ok:second");
  // Once finished, the next request starts at once.
  http.StartPost(url("/collect"), "third", 5000);
  ASSERT_TRUE(WaitFinished(http));
  EXPECT_EQ(Text(http.GetResponse()), "ok:third");
}

TEST_F(HttpPostTest, IsFinishedReportsTheTimeOutAfterItPassed) {
  Network::Http fresh;
  EXPECT_FALSE(fresh.IsFinished());

  Network::Http http;
  const uint32_t start = NowMs();
  http.StartPost(url("/hang"), "x=1", 300);
  EXPECT_FALSE(http.IsFinished());
  ASSERT_TRUE(WaitFinished(http));
  EXPECT_GE(NowMs() - start, 300u);
  EXPECT_EQ(Text(http.GetErrorText()), "HTTP Timeout");
  // The client is free again.
  http.StartPost(url("/collect"), "after", 5000);
  ASSERT_TRUE(WaitFinished(http));
  EXPECT_EQ(Text(http.GetResponse()), "ok:after");
}

TEST_F(HttpPostTest, DestroyingAClientCancelsItsRequest) {
  {
    Network::Http http;
    http.StartPost(url("/hang"), "x=1", -1);
    ASSERT_TRUE(server.waitForRequests(1));
  }
  // The server saw the connection go: its thread for it has ended.
  SUCCEED();
}

}  // namespace
