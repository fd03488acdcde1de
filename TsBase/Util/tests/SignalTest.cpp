/*
 * Exercises signals, connections, blocks and receiver tracking through their public calls, above
 * all what happens when a handler changes the signal that is calling it. Handlers mostly append to
 * a log that is compared whole, so a wrong order, a missing call and a repeated call all fail the
 * same check. Rig connects three handlers of which the middle one acts when it hears 1; a later
 * emission with 2 then shows what the act left behind. Some tests also count slots or heap calls,
 * to show that ended connections are really let go.
 */
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/bind/bind.hpp>
#include <boost/function.hpp>
#include <boost/ref.hpp>
#include <gtest/gtest.h>

#include "TsBase/Util/Signal.h"
#include "tests/support/HeapCounter.h"

using namespace boost::placeholders;

namespace {

// A receiver that records its calls into a shared log.
struct Receiver : Trackable {
  // The log is held by pointer and must outlive the calls made on this receiver. A copied Receiver
  // writes to the same log.
  Receiver(std::vector<std::string>* log, std::string tag) : log(log), tag(std::move(tag)) {}
  void onEvent() { log->push_back(tag); }
  void onValue(int v) { log->push_back(tag + std::to_string(v)); }
  std::vector<std::string>* log;
  std::string tag;
};

}  // namespace

TEST(SignalTest, EmittingWithoutHandlersDoesNothingButMakesTheSignal) {
  Signal<int> s;
  // The signal behind getSignal() is made on first use; an emission counts as use even with no
  // handler to call.
  EXPECT_FALSE(s.isLive());
  s(3);
  EXPECT_TRUE(s.isLive());
  EXPECT_EQ(s.getSignal().num_slots(), 0u);
  // Two calls must give the same object, or connections made through one would be unknown to the
  // other.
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
  // This lambda never touches its receiver, so its silence after c is destroyed comes from
  // tracking alone.
  SignalConnection cc = s.connect(c.get(), [&log](int) { log.push_back("C"); });
  s(1);
  EXPECT_EQ(log, (std::vector<std::string>{"A1", "B1", "C"}));

  log.clear();
  // A was tracked through its bound pointer and C through the receiver argument; both must end,
  // while B, whose receiver lives on, must still be called.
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
    // Declared ahead of the first handler, which captures it by reference, but assigned only once
    // the second handler is connected. The emission starts after both steps, so the first handler
    // sees the finished connection.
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
    // The first handler acts again here, on an empty pointer or an ended connection, and that must
    // change nothing.
    s();
    EXPECT_EQ(log, (std::vector<std::string>{"A", "D"}));
    // Three handlers were connected and the second is gone for good, not just skipped, which
    // leaves 2.
    EXPECT_EQ(s.getSignal().num_slots(), 2u);
  }
}

TEST(SignalTest, NestedEmissionFollowsTheSameRules) {
  std::vector<std::string> log;
  Signal<int> s;
  s.connect([&](int depth) {
    log.push_back("first" + std::to_string(depth));
    // The inner emission runs to its end before the outer one goes on: s(1) logs first1, the
    // nested s(0) logs first0 and second0, and only then comes second1.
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
  // The forward is an ordinary connection of the source, tied to the target's lifetime as a
  // handler is to its receiver.
  SignalConnection fwd = source.forwardTo(*target);
  source.connect([&](int v) { other += v; });
  source(7);
  EXPECT_EQ(seen, std::vector<int>{7});
  EXPECT_EQ(other, 7);

  target.reset();
  EXPECT_FALSE(fwd.connected());
  source(5);
  EXPECT_EQ(seen, std::vector<int>{7});
  // The source's own handler is untouched by the end of the forward: 7 + 5 = 12, while seen keeps
  // its single 7.
  EXPECT_EQ(other, 12);
}

TEST(SignalTest, EmptyFunctionThrowsAndStopsTheEmission) {
  Signal<> s;
  int first = 0, third = 0;
  s.connect([&] { ++first; });
  s.connect(boost::function<void()>());
  s.connect([&] { ++third; });
  // The second round shows that the exception left the signal usable: the first handler runs again
  // and the empty function throws again, so first equals the round number and third stays 0.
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
    // Both handles name one connection. When c goes out of scope the connection stays, since a
    // plain SignalConnection does not end it; ending it through the copy is what counts.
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
    // The handle outlives the signal on purpose: asking it afterwards must give a plain false.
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
  // The flag is passed by reference all the way, so a handler's write reaches this local variable;
  // the name may be a temporary because it lives until the emission returns.
  s(std::string("Edit.Undo"), handled);
  EXPECT_FALSE(handled);
  s(std::string("File.Open"), handled);
  EXPECT_TRUE(handled);

  Signal<int, int, int, int, int, int, int> seven;
  int sum = 0;
  seven.connect([&](int a, int b, int c, int d, int e, int f, int g) { sum = a + b + c + d + e + f + g; });
  seven(1, 2, 3, 4, 5, 6, 7);
  // 1 + 2 + ... + 7 = 28, so none of the seven arguments was lost or repeated.
  EXPECT_EQ(sum, 28);
}

TEST(SignalTest, CopyingATrackableCopiesNoConnections) {
  std::vector<std::string> log;
  Signal<> s;
  auto original = std::make_unique<Receiver>(&log, "orig");
  s.connect(boost::bind(&Receiver::onEvent, original.get()));
  // The copy takes over the log pointer and the tag, but not the connection that tracks the
  // original. If it did, destroying the copy would also silence the original.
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
    // Blocking a second time adds nothing: the single unblock() below is enough to let the handler
    // run again.
    held.block();
    EXPECT_TRUE(held.blocked());
    s();
    EXPECT_EQ(a, 1);
    held.unblock();
    EXPECT_FALSE(held.blocked());
    s();
    EXPECT_EQ(a, 2);

    // The new connection is made first and then takes the place of the old one, which ends. From
    // here a stays at 2 and only b counts.
    held = s.connect([&] { ++b; });  // the first connection ends here
    s();
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    EXPECT_TRUE(held.connected());
  }
  s();
  EXPECT_EQ(b, 1);
  // The first connection ended by replacement and the second by the destructor of held, so no slot
  // is left.
  EXPECT_EQ(s.getSignal().num_slots(), 0u);
}

namespace {

// What the middle one of three handlers does in the first emission.
enum class Act {
  DisconnectItself,
  DisconnectEarlier,
  DisconnectLater,
  // This and the next three perform the same act, destroying C's receiver. They differ in the
  // Tracking value the case table pairs them with, that is, in how the signal has to find that
  // receiver.
  DestroyLaterBindPointerReceiver,
  DestroyLaterBindReferenceReceiver,
  DestroyLaterSecondBoundReceiver,
  DestroyLaterLambdaReceiver,
  DestroyOwnReceiver,
  BlockLater,
  ConnectAnother,
  EmitAgain,
  Throw,
  MoveTheSignal,
  DestroyTheSignal,
};

// How the last handler, C, is connected.
enum class Tracking { BindPointer, BindReference, BindSecondOfTwo, Receiver };

// Ignores its first receiver, so that the one that matters is the second bound argument; tracking
// that looked only at the first would miss it.
void logSecond(Receiver*, Receiver* second, int v) { second->onValue(v); }

// A is bound to its receiver, B connected through its receiver and a lambda
// that acts, C connected as the case says. B copies its tag into the handler
// and reads it after acting, so a handler freed while it runs is caught.
struct Rig {
  // Declared first and so destroyed last, because receivers and handlers keep its address.
  std::vector<std::string> log;
  std::unique_ptr<Signal<int>> signal = std::make_unique<Signal<int>>();
  std::unique_ptr<Signal<int>> moved;
  std::unique_ptr<Receiver> a, b, c;
  // The living first argument for logSecond. A "K" in a log would mean that the wrong receiver was
  // called.
  Receiver keeper{&log, "K"};
  SignalConnection ca, cb, cc;
  // Holds the block made by BlockLater beyond the handler that made it. A block local to the
  // handler would be released on return, and C would run after all.
  ConnectionBlock block;

  // After a move the old pointer is still set but its signal has been emptied, so moved is asked
  // first. After DestroyTheSignal both are null and this must not be called.
  Signal<int>& live() { return moved ? *moved : *signal; }

  Rig(Act act, Tracking tracking)
      : a(new Receiver(&log, "A")), b(new Receiver(&log, "B")), c(new Receiver(&log, "C")) {
    ca = signal->connect(boost::bind(&Receiver::onValue, a.get(), _1));
    // The handler captures this, so a rig must stay where it was built. Its tag is stored in the
    // handler itself, not in the receiver, and so can be read after the receiver is destroyed.
    cb = signal->connect(b.get(), [this, act, tag = std::string("B")](int v) {
      // Acting on 1 alone keeps EmitAgain from recursing without end, since its nested emission
      // sends 0, and lets the emission with 2 show the lasting effect.
      if (v == 1) perform(act);
      log.push_back(tag + std::to_string(v));
    });
    switch (tracking) {
      case Tracking::BindPointer:
        cc = signal->connect(boost::bind(&Receiver::onValue, c.get(), _1));
        break;
      case Tracking::BindReference:
        cc = signal->connect(boost::bind(&Receiver::onValue, boost::ref(*c), _1));
        break;
      case Tracking::BindSecondOfTwo:
        cc = signal->connect(boost::bind(&logSecond, &keeper, c.get(), _1));
        break;
      case Tracking::Receiver:
        cc = signal->connect(c.get(), [this](int v) { log.push_back("C" + std::to_string(v)); });
        break;
    }
  }

  void perform(Act act) {
    switch (act) {
      case Act::DisconnectItself:
        cb.disconnect();
        break;
      case Act::DisconnectEarlier:
        ca.disconnect();
        break;
      case Act::DisconnectLater:
        cc.disconnect();
        break;
      case Act::DestroyLaterBindPointerReceiver:
      case Act::DestroyLaterBindReferenceReceiver:
      case Act::DestroyLaterSecondBoundReceiver:
      case Act::DestroyLaterLambdaReceiver:
        c.reset();
        break;
      case Act::DestroyOwnReceiver:
        // Destroys the receiver of the handler that is running now. The connection ends at once,
        // but the handler must stay in memory until it returns, since it still reads tag.
        b.reset();
        break;
      case Act::BlockLater:
        block = ConnectionBlock(cc);
        break;
      case Act::ConnectAnother:
        signal->connect([this](int v) { log.push_back("D" + std::to_string(v)); });
        break;
      case Act::EmitAgain:
        (*signal)(0);
        break;
      case Act::Throw:
        // Leaves the handler before it logs, so no "B1" appears in this case.
        throw std::runtime_error("handler failed");
      case Act::MoveTheSignal:
        // Moves the signal away while it is emitting; the running emission must go on to C, and
        // the handles must follow to the new object.
        moved = std::make_unique<Signal<int>>(std::move(*signal));
        break;
      case Act::DestroyTheSignal:
        signal.reset();
        break;
    }
  }
};

using Log = std::vector<std::string>;

}  // namespace

TEST(SignalTest, WhatAHandlerDoesDuringAnEmissionTakesEffectAtOnceAndSafely) {
  struct Case {
    const char* name;
    Act act;
    Tracking tracking;
    Log first;         // the emission with 1, in which B acts
    Log second;        // a later emission with 2; empty when the signal is gone
    size_t slotsAfter;  // connections left after the first emission
    bool laterStays;   // C's connection after the first emission
  };
  // Each row starts from three connections. An ended one leaves 2, a blocked one still counts as a
  // slot and leaves 3, and an added one makes 4. The added D is not called by the emission during
  // which it was connected, so it first appears as "D2". In "emit again" the nested A0, B0 and C0
  // all come before B1, because B logs after acting.
  const Case cases[] = {
      {"disconnect itself", Act::DisconnectItself, Tracking::BindPointer, {"A1", "B1", "C1"}, {"A2", "C2"}, 2, true},
      {"disconnect an earlier one", Act::DisconnectEarlier, Tracking::BindPointer, {"A1", "B1", "C1"}, {"B2", "C2"}, 2,
       true},
      {"disconnect a later one", Act::DisconnectLater, Tracking::BindPointer, {"A1", "B1"}, {"A2", "B2"}, 2, false},
      {"destroy a receiver bound by pointer", Act::DestroyLaterBindPointerReceiver, Tracking::BindPointer,
       {"A1", "B1"}, {"A2", "B2"}, 2, false},
      {"destroy a receiver bound by reference", Act::DestroyLaterBindReferenceReceiver, Tracking::BindReference,
       {"A1", "B1"}, {"A2", "B2"}, 2, false},
      {"destroy the second of two bound receivers", Act::DestroyLaterSecondBoundReceiver,
       Tracking::BindSecondOfTwo, {"A1", "B1"}, {"A2", "B2"}, 2, false},
      {"destroy a receiver given with a lambda", Act::DestroyLaterLambdaReceiver, Tracking::Receiver, {"A1", "B1"},
       {"A2", "B2"}, 2, false},
      {"destroy its own receiver", Act::DestroyOwnReceiver, Tracking::BindPointer, {"A1", "B1", "C1"}, {"A2", "C2"},
       2, true},
      {"block a later one", Act::BlockLater, Tracking::BindPointer, {"A1", "B1"}, {"A2", "B2"}, 3, true},
      {"connect another", Act::ConnectAnother, Tracking::BindPointer, {"A1", "B1", "C1"}, {"A2", "B2", "C2", "D2"},
       4, true},
      {"emit again", Act::EmitAgain, Tracking::BindPointer, {"A1", "A0", "B0", "C0", "B1", "C1"},
       {"A2", "B2", "C2"}, 3, true},
      {"move the signal", Act::MoveTheSignal, Tracking::BindPointer, {"A1", "B1", "C1"}, {"A2", "B2", "C2"}, 3,
       true},
      {"destroy the signal", Act::DestroyTheSignal, Tracking::BindPointer, {"A1"}, {}, 0, false},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    Rig rig(tc.act, tc.tracking);
    rig.live()(1);
    // For the destroyed signal the table's {"A1"} becomes {"A1", "B1"}; C is not reached, as its
    // connection ended with the signal.
    Log first = tc.first;
    // B logs after acting; after destroying the signal it still runs to its end.
    if (tc.act == Act::DestroyTheSignal) first.push_back("B1");
    EXPECT_EQ(rig.log, first);
    EXPECT_EQ(rig.cc.connected(), tc.laterStays);
    if (tc.act == Act::DestroyTheSignal) {
      EXPECT_FALSE(rig.ca.connected());
      EXPECT_FALSE(rig.cb.connected());
      // There is no signal left to count slots on or emit, and live() would dereference a null
      // pointer.
      continue;
    }
    EXPECT_EQ(rig.live().num_slots(), tc.slotsAfter);
    rig.log.clear();
    rig.live()(2);
    EXPECT_EQ(rig.log, tc.second);
  }
}

TEST(SignalTest, AThrowingHandlerLeavesTheSignalWholeForTheNextEmission) {
  for (bool nested : {false, true}) {
    SCOPED_TRACE(nested ? "thrown from a nested emission" : "thrown from the emission");
    Rig rig(Act::Throw, Tracking::BindPointer);
    try {
      if (nested) {
        Signal<int> outer;
        // The exception has to pass through two running emissions here, the rig's and the outer
        // one, and the rig's signal must recover in the same way.
        outer.connect([&](int v) { rig.live()(v); });
        outer(1);
      } else {
        rig.live()(1);
      }
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "handler failed");
    }
    // A logs, B throws before its own entry, and C is never reached.
    EXPECT_EQ(rig.log, Log{"A1"});
    // Ending a connection now is immediate: no emission is left running.
    rig.ca.disconnect();
    EXPECT_EQ(rig.live().num_slots(), 2u);
    rig.log.clear();
    rig.live()(2);
    // With 2 handler B does not throw, so both remaining handlers answer.
    EXPECT_EQ(rig.log, (Log{"B2", "C2"}));
  }
}

TEST(SignalTest, ConnectionsEndWithTheFirstOfTheirSignalAndTrackedObjectsToGo) {
  struct Case {
    const char* name;
    bool signalFirst;  // else the receivers go first
  };
  for (const Case& tc : {Case{"signal first", true}, Case{"receivers first", false}}) {
    SCOPED_TRACE(tc.name);
    Log log;
    auto r1 = std::make_unique<Receiver>(&log, "R");
    auto r2 = std::make_unique<Receiver>(&log, "S");
    auto s1 = std::make_unique<Signal<int>>();
    auto s2 = std::make_unique<Signal<>>();
    // The first and third track r1 alone, the fourth r2 alone. The second tracks r2 as its
    // receiver and r1 through the bound pointer, so it ends with whichever goes first.
    std::vector<SignalConnection> all = {
        s1->connect(boost::bind(&Receiver::onValue, r1.get(), _1)),
        s1->connect(r2.get(), boost::bind(&Receiver::onValue, r1.get(), _1)),  // tracked by both
        s2->connect(boost::bind(&Receiver::onEvent, r1.get())),
        s2->connect(r2.get(), [&] { log.push_back("lambda"); }),
    };
    if (tc.signalFirst) {
      s1.reset();
      s2.reset();
      for (const SignalConnection& c : all) EXPECT_FALSE(c.connected());
      r1.reset();  // its list no longer names the freed connections
      r2.reset();
    } else {
      // Ends the two connections that track r2 and must leave the other two alone.
      r2.reset();
      EXPECT_TRUE(all[0].connected());
      EXPECT_FALSE(all[1].connected());
      EXPECT_TRUE(all[2].connected());
      EXPECT_FALSE(all[3].connected());
      // The second connection already ended with r2; losing its other tracked object now must do
      // nothing more.
      r1.reset();
      for (const SignalConnection& c : all) EXPECT_FALSE(c.connected());
      EXPECT_EQ(s1->num_slots(), 0u);
      EXPECT_EQ(s2->num_slots(), 0u);
      (*s1)(1);
      (*s2)();
      EXPECT_TRUE(log.empty());
    }
  }
}

TEST(SignalTest, ForwardingFollowsBothSignalsThroughMovesAndEndsWithEither) {
  enum class Step { Nothing, MoveSource, MoveTarget, DestroySource, DestroyTarget, TargetDestroysItself };
  struct Case {
    const char* name;
    Step step;
    bool forwarded;  // the target's handler hears the emission after the step
  };
  const Case cases[] = {
      {"as made", Step::Nothing, true},
      {"source moved", Step::MoveSource, true},
      {"target moved", Step::MoveTarget, true},
      {"source destroyed", Step::DestroySource, false},
      {"target destroyed", Step::DestroyTarget, false},
      {"target destroyed by its own handler", Step::TargetDestroysItself, false},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    std::vector<std::string> log;
    auto source = std::make_unique<Signal<const std::string&>>();
    auto target = std::make_unique<Signal<const std::string&>>();
    source->connect([&](const std::string& v) { log.push_back("before " + v); });
    SignalConnection forward = source->forwardTo(*target);
    source->connect([&](const std::string& v) { log.push_back("after " + v); });
    target->connect([&](const std::string& v) {
      log.push_back("target " + v);
      // Destroys the signal whose handler is running. The log entry is written beforehand, and the
      // source must still go on to its next handler.
      if (tc.step == Step::TargetDestroysItself) target.reset();
    });
    switch (tc.step) {
      case Step::MoveSource:
        // The new signal is built from the old one before the assignment deletes the old one, so
        // the forward must have changed over to the new object by then.
        source = std::make_unique<Signal<const std::string&>>(std::move(*source));
        break;
      case Step::MoveTarget:
        target = std::make_unique<Signal<const std::string&>>(std::move(*target));
        break;
      case Step::DestroySource:
        source.reset();
        break;
      case Step::DestroyTarget:
        target.reset();
        break;
      case Step::Nothing:
      case Step::TargetDestroysItself:
        break;
    }
    // In this case the step happens inside an emission, not in the switch above. "after x" shows
    // that the end of the target does not cut the source's emission short.
    if (tc.step == Step::TargetDestroysItself) {
      (*source)("x");
      EXPECT_EQ(log, (Log{"before x", "target x", "after x"}));
      log.clear();
    }
    EXPECT_EQ(forward.connected(), tc.forwarded);
    if (source) (*source)("y");
    // The target is also emitted by itself: a moved target must keep its own handler, and a target
    // that lost its source must still work. With the source destroyed, for example, the log holds
    // just "target z".
    if (target) (*target)("z");
    Log expected;
    if (source) expected = tc.forwarded ? Log{"before y", "target y", "after y"} : Log{"before y", "after y"};
    if (target) expected.push_back("target z");
    EXPECT_EQ(log, expected);
  }
}

TEST(SignalTest, BlocksNestAndCopiesOfABlockBlockToo) {
  Signal<> s;
  int calls = 0;
  SignalConnection c = s.connect([&] { ++calls; });
  SignalConnection copy = c;
  EXPECT_TRUE(copy == c);
  EXPECT_FALSE(copy != c);
  {
    ConnectionBlock outer(c);
    EXPECT_TRUE(c.blocked());
    EXPECT_TRUE(copy.blocked()) << "copies name one connection";
    {
      ConnectionBlock inner(copy);
      // Copying a block takes a further block on the same connection. Now outer, inner and copied
      // hold one each, three in all.
      ConnectionBlock copied(inner);
      ConnectionBlock idle(c, false);
      EXPECT_FALSE(idle.blocking());
      // Moving hands the block over and does not add one: still three, with inner left holding
      // nothing. outer.unblock() then leaves two, and moved.unblock() leaves the one in copied.
      ConnectionBlock moved(std::move(inner));
      EXPECT_FALSE(inner.blocking());
      EXPECT_TRUE(moved.blocking());
      outer.unblock();
      s();
      EXPECT_EQ(calls, 0) << "two blocks still held";
      moved.unblock();
      moved.unblock();  // unblocking twice gives back one block
      s();
      EXPECT_EQ(calls, 0) << "the copy still blocks";
    }
    s();
    EXPECT_EQ(calls, 1);
    outer.block();
    // One holder holds at most one block, so the single unblock() that follows frees the
    // connection.
    outer.block();
    s();
    EXPECT_EQ(calls, 1);
    outer.unblock();
    s();
    EXPECT_EQ(calls, 2);
    outer.block();
    // The connection ends while outer still blocks it; outer then releases its block on an ended
    // connection, which must be harmless.
    c.disconnect();
    EXPECT_FALSE(copy.connected());
  }
  s();
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(c.blocked()) << "the block went with its holder";

  // A scoped connection's block ends with the connection.
  ScopedConnection held = s.connect([&] { ++calls; });
  held.block();
  // release() hands the connection over without ending it, so the handler runs once more below and
  // needs an explicit disconnect.
  SignalConnection released = held.release();
  EXPECT_FALSE(released.blocked());
  s();
  EXPECT_EQ(calls, 3);
  released.disconnect();
}

TEST(SignalTest, HandlerDestructorsMayUseTheirSignal) {
  // The second handler ends when the first destroys its receiver; it is freed
  // once the emission is over, and its destructor ends the third, which must
  // find the list whole.
  Signal<> s;
  Log log;
  int third = 0;
  auto doomed = std::make_unique<Receiver>(&log, "R");
  s.connect([&] { doomed.reset(); });
  {
    auto guard = std::make_shared<ScopedConnection>();
    // The lambda holds the guard that owns the third connection. Once the enclosing scope drops
    // its own pointer, the handler is the sole owner, so freeing the handler ends the third
    // connection.
    s.connect(doomed.get(), [guard] {});
    *guard = s.connect([&] { ++third; });
  }
  s();
  // The third handler still ran in the first emission, as the second one was freed only when that
  // emission was over.
  EXPECT_EQ(third, 1);
  // Of three connections only the first is left: the second ended with its receiver, the third
  // with the guard.
  EXPECT_EQ(s.num_slots(), 1u);
  s();
  EXPECT_EQ(third, 1);
}

TEST(SignalTest, OneHeapBlockPerConnectionAndNoneForEmittingOrCopyingHandles) {
  // With an inactive counter the expectations of zero below would prove nothing.
  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  Log log;
  Receiver r(&log, "R");
  Signal<int> s;
  Signal<int> target;
  struct Case {
    const char* name;
    std::function<SignalConnection()> connect;
  };
  const Case cases[] = {
      {"bind", [&] { return s.connect(boost::bind(&Receiver::onValue, &r, _1)); }},
      {"receiver and lambda", [&] { return s.connect(&r, [&log](int) { log.push_back("L"); }); }},
      {"forwarding", [&] { return s.forwardTo(target); }},
  };
  std::vector<SignalConnection> kept;
  // Reserved up front so that push_back does not allocate inside the counted stretch.
  kept.reserve(8);
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    TestSupport::HeapCounter::Begin();
    SignalConnection c = tc.connect();
    EXPECT_EQ(TestSupport::HeapCounter::End(), 1u);
    TestSupport::HeapCounter::Begin();
    SignalConnection copy = c;
    kept.push_back(std::move(copy));
    EXPECT_EQ(TestSupport::HeapCounter::End(), 0u);
  }
  // The bind and lambda handlers push into this log while heap calls are counted; the reserve
  // keeps the vector from growing then.
  log.reserve(64);
  int nested = 0;
  SignalConnection reentrant = s.connect([&](int v) {
    if (v > 0) s(v - 1);
    ++nested;
  });
  // This handler must not run, yet its connection stays in the list, so the emission has to pass
  // over a blocked slot without heap calls too.
  ConnectionBlock blocked(s.connect([](int) { ADD_FAILURE() << "blocked"; }));
  TestSupport::HeapCounter::Begin();
  s(2);
  kept[0].disconnect();  // ended between emissions, freed when its last handle goes
  s(0);
  EXPECT_EQ(TestSupport::HeapCounter::End(), 0u);
  // s(2) calls the reentrant handler with 2, 1 and 0, and s(0) calls it once more: 3 + 1 = 4.
  EXPECT_EQ(nested, 4);
  TestSupport::HeapCounter::Begin();
  kept.erase(kept.begin());
  // Erasing from the vector allocates nothing. The one heap call is the release of the ended
  // connection's block, whose last handle was kept[0].
  EXPECT_EQ(TestSupport::HeapCounter::End(), 1u);
}
