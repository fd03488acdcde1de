/*
 * Checks the ownership rules of Object and the moment at which its signal connections end. Probe
 * objects write to a log that is declared before them and so outlives them; the tests compare that
 * log with the expected order of destruction. A separate test covers the signal a
 * DestructorObserver sends when it is destroyed.
 */
#include <memory>
#include <string>
#include <vector>

#include <boost/bind/bind.hpp>
#include <gtest/gtest.h>

#include "TsBase/Util/DestructorObserver.h"
#include "TsBase/Util/Object.h"

namespace {

// Records its own destruction, and whether a connection to it was still live
// while its destructor body ran.
class Probe : public Object {
 public:
  // With a watch signal given, the probe connects its own poke to it and keeps the connection, so
  // that the destructor can ask whether it is still live.
  Probe(String name, std::vector<std::string>* log, Signal<>* watch = nullptr)
      : Object(std::move(name)), log_(log) {
    if (watch) connection_ = watch->connect(boost::bind(&Probe::poke, this));
  }
  // The body runs before the base class destructor, so a parent logs its name ahead of the
  // children that Object deletes.
  ~Probe() override {
    log_->push_back(getName().StdString());
    if (connection_.connected()) log_->push_back("connected in destructor");
  }
  void poke() {}

 private:
  std::vector<std::string>* log_;
  SignalConnection connection_;
};

}  // namespace

TEST(ObjectTest, KeepsItsName) {
  Object o("Band 1 Frequency");
  EXPECT_EQ(o.getName(), String("Band 1 Frequency"));
}

TEST(ObjectTest, DeletesChildrenInOrderOfAdoptionSkippingOnesDestroyedEarlier) {
  std::vector<std::string> log;
  auto owner = std::make_unique<Probe>("owner", &log);
  auto* c1 = new Probe("C1", &log);
  auto* c2 = new Probe("C2", &log);
  auto* c3 = new Probe("C3", &log);
  auto* c4 = new Probe("C4", &log);
  for (Probe* c : {c1, c2, c3, c4}) owner->adopt(c);
  delete c2;  // leaves a null entry behind
  owner.reset();
  // C2 comes first because it was deleted by hand; the owner then skips its empty place and
  // deletes the others in the order they were adopted.
  EXPECT_EQ(log, (std::vector<std::string>{"C2", "owner", "C1", "C3", "C4"}));
}

TEST(ObjectTest, AdoptionRefusals) {
  std::vector<std::string> log;
  {
    Probe owner("owner", &log);
    Probe other("other", &log);
    auto* child = new Probe("child", &log);
    auto* grandchild = new Probe("grandchild", &log);
    owner.adopt(child);
    owner.adopt(child);  // twice: once
    other.adopt(child);  // owned elsewhere: stays
    child->adopt(grandchild);
    owner.adopt(nullptr);
    grandchild->adopt(&owner);  // would own its own owner
    owner.adopt(&owner);        // would own itself
    // The child already owns the grandchild, so this too would close a cycle. If any refused call
    // had taken effect, a probe would be deleted twice or out of order.
    grandchild->adopt(child);
  }
  // other is destroyed first (reverse order of declaration), deleting nothing.
  EXPECT_EQ(log, (std::vector<std::string>{"other", "owner", "child", "grandchild"}));
}

TEST(ObjectTest, ConnectionsEndOnlyAfterTheDestructorBodyAndChildren) {
  std::vector<std::string> log;
  Signal<> s;
  auto owner = std::make_unique<Probe>("owner", &log, &s);
  owner->adopt(new Probe("child", &log, &s));
  EXPECT_EQ(s.getSignal().num_slots(), 2u);
  owner.reset();
  EXPECT_EQ(log, (std::vector<std::string>{"owner", "connected in destructor", "child",
                                           "connected in destructor"}));
  // Both probes are gone by now, so this call must reach neither of them.
  s();
  EXPECT_EQ(s.getSignal().num_slots(), 0u);
}

TEST(DestructorObserverTest, AnnouncesItsDestructionOnce) {
  int calls = 0;
  {
    DestructorObserver observed;
    observed.getDestroyedSignal().connect([&] { ++calls; });
    EXPECT_EQ(calls, 0);
  }
  EXPECT_EQ(calls, 1);
}
