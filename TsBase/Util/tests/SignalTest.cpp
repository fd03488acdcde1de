#include <memory>
#include <string>
#include <vector>

#include <boost/bind/bind.hpp>
#include <boost/function.hpp>
#include <gtest/gtest.h>

#include "TsBase/Util/Signal.h"

using namespace boost::placeholders;

namespace {

// A receiver that records its calls into a shared log.
struct Receiver : Trackable {
  Receiver(std::vector<std::string>* log, std::string tag) : log(log), tag(std::move(tag)) {}
  void onEvent() { log->push_back(tag); }
  void onValue(int v) { log->push_back(tag + std::to_string(v)); }
  std::vector<std::string>* log;
  std::string tag;
};

}  // namespace

TEST(SignalTest, EmittingWithoutHandlersDoesNothingButMakesTheSignal) {
  Signal<int> s;
  EXPECT_FALSE(s.isLive());
  s(3);
  EXPECT_TRUE(s.isLive());
  EXPECT_EQ(s.getSignal().num_slots(), 0u);
  EXPECT_EQ(&s.getSignal(), &s.getSignal());

  Signal<void> plain;  // void means no argument
  int calls = 0;
  plain.connect([&] { ++calls; });
  plain();
  EXPECT_EQ(calls, 1);
}

TEST(SignalTest, HandlersRunInConnectionOrderAndStopWithTheirReceiver) {
  std::vector<std::string> log;
  Signal<int> s;
  auto a = std::make_unique<Receiver>(&log, "A");
  Receiver b(&log, "B");
  auto c = std::make_unique<Receiver>(&log, "C");
  s.connect(boost::bind(&Receiver::onValue, a.get(), _1));  // tracked through bind
  s.connect(&b, [&b](int v) { b.onValue(v); });            // tracked through receiver
  SignalConnection cc = s.connect(c.get(), [&log](int) { log.push_back("C"); });
  s(1);
  EXPECT_EQ(log, (std::vector<std::string>{"A1", "B1", "C"}));

  log.clear();
  a.reset();
  c.reset();
  EXPECT_FALSE(cc.connected());
  s(2);
  EXPECT_EQ(log, (std::vector<std::string>{"B2"}));
}

TEST(SignalTest, EndingAConnectionDuringEmissionSkipsItsHandler) {
  struct Case {
    const char* name;
    bool destroyReceiver;  // else disconnect the connection
    bool boundByBind;      // else connected through a receiver and a lambda
  };
  const Case cases[] = {
      {"destroy receiver, bind", true, true},
      {"destroy receiver, lambda", true, false},
      {"disconnect, bind", false, true},
      {"disconnect, lambda", false, false},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    std::vector<std::string> log;
    Signal<> s;
    auto r = std::make_unique<Receiver>(&log, "C");
    SignalConnection later;
    s.connect([&] {
      log.push_back("A");
      if (tc.destroyReceiver)
        r.reset();
      else
        later.disconnect();
    });
    if (tc.boundByBind)
      later = s.connect(boost::bind(&Receiver::onEvent, r.get()));
    else
      later = s.connect(r.get(), [&log] { log.push_back("C"); });
    s.connect([&] { log.push_back("D"); });
    s();
    EXPECT_EQ(log, (std::vector<std::string>{"A", "D"}));
    log.clear();
    s();
    EXPECT_EQ(log, (std::vector<std::string>{"A", "D"}));
    EXPECT_EQ(s.getSignal().num_slots(), 2u);
  }
}

TEST(SignalTest, NestedEmissionFollowsTheSameRules) {
  std::vector<std::string> log;
  Signal<int> s;
  s.connect([&](int depth) {
    log.push_back("first" + std::to_string(depth));
    if (depth > 0) s(depth - 1);
  });
  s.connect([&](int depth) { log.push_back("second" + std::to_string(depth)); });
  s(1);
  EXPECT_EQ(log, (std::vector<std::string>{"first1", "first0", "second0", "second1"}));
}

TEST(SignalTest, ForwardingEmitsTheTargetUntilItIsDestroyed) {
  Signal<int> source;
  std::vector<int> seen;
  int other = 0;
  auto target = std::make_unique<Signal<int>>();
  target->connect([&](int v) { seen.push_back(v); });
  SignalConnection fwd = source.forwardTo(*target);
  source.connect([&](int v) { other += v; });
  source(7);
  EXPECT_EQ(seen, std::vector<int>{7});
  EXPECT_EQ(other, 7);

  target.reset();
  EXPECT_FALSE(fwd.connected());
  source(5);
  EXPECT_EQ(seen, std::vector<int>{7});
  EXPECT_EQ(other, 12);
}

TEST(SignalTest, EmptyFunctionThrowsAndStopsTheEmission) {
  Signal<> s;
  int first = 0, third = 0;
  s.connect([&] { ++first; });
  s.connect(boost::function<void()>());
  s.connect([&] { ++third; });
  for (int round = 1; round <= 2; ++round) {
    try {
      s();
      ADD_FAILURE() << "no exception";
    } catch (const boost::bad_function_call& e) {
      EXPECT_STREQ(e.what(), "call to empty boost::function");
    }
    EXPECT_EQ(first, round);
    EXPECT_EQ(third, 0);
  }
}

TEST(SignalTest, HandlesShareOneConnectionAndDroppingOneLeavesItAlone) {
  Signal<> s;
  int calls = 0;
  SignalConnection copy;
  {
    SignalConnection c = s.connect([&] { ++calls; });
    copy = c;
  }
  s();
  EXPECT_EQ(calls, 1);
  copy.disconnect();
  s();
  EXPECT_EQ(calls, 1);
}

TEST(SignalTest, DestroyingTheSignalEndsItsConnections) {
  SignalConnection c;
  {
    Signal<> s;
    c = s.connect([] {});
    EXPECT_TRUE(c.connected());
  }
  EXPECT_FALSE(c.connected());
}

TEST(SignalTest, ReferenceArgumentsLetHandlersAnswer) {
  Signal<const std::string&, bool&> s;
  s.connect([](const std::string& name, bool& handled) {
    if (name == "File.Open") handled = true;
  });
  bool handled = false;
  s(std::string("Edit.Undo"), handled);
  EXPECT_FALSE(handled);
  s(std::string("File.Open"), handled);
  EXPECT_TRUE(handled);

  Signal<int, int, int, int, int, int, int> seven;
  int sum = 0;
  seven.connect([&](int a, int b, int c, int d, int e, int f, int g) { sum = a + b + c + d + e + f + g; });
  seven(1, 2, 3, 4, 5, 6, 7);
  EXPECT_EQ(sum, 28);
}

TEST(SignalTest, CopyingATrackableCopiesNoConnections) {
  std::vector<std::string> log;
  Signal<> s;
  auto original = std::make_unique<Receiver>(&log, "orig");
  s.connect(boost::bind(&Receiver::onEvent, original.get()));
  auto copy = std::make_unique<Receiver>(*original);
  copy->tag = "copy";
  s.connect(boost::bind(&Receiver::onEvent, copy.get()));
  copy.reset();  // ends only the copy's connection
  s();
  EXPECT_EQ(log, std::vector<std::string>{"orig"});
  original.reset();
  log.clear();
  s();
  EXPECT_TRUE(log.empty());
}

TEST(ScopedConnectionTest, EndsWhenReplacedOrDestroyedAndCanBeBlocked) {
  Signal<> s;
  int a = 0, b = 0;
  {
    ScopedConnection held = s.connect([&] { ++a; });
    s();
    EXPECT_EQ(a, 1);

    held.block();
    held.block();
    EXPECT_TRUE(held.blocked());
    s();
    EXPECT_EQ(a, 1);
    held.unblock();
    EXPECT_FALSE(held.blocked());
    s();
    EXPECT_EQ(a, 2);

    held = s.connect([&] { ++b; });  // the first connection ends here
    s();
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    EXPECT_TRUE(held.connected());
  }
  s();
  EXPECT_EQ(b, 1);
  EXPECT_EQ(s.getSignal().num_slots(), 0u);
}
