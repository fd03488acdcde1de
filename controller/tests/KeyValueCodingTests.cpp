#include <gtest/gtest.h>

#include <vector>

#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"

using namespace Controller;

namespace {

// A map publisher that records the keys it is asked for.
class Spy : public KeyValueCodingMap {
 public:
  boost::any getValueForKey(const String& key) override {
    asked.push_back(key.StdString());
    return KeyValueCodingMap::getValueForKey(key);
  }
  std::vector<std::string> asked;
};

// Takes the whole rest of a path as one key.
class Flat : public KeyValueCodingMap {
 public:
  boost::any getValueForKeyPath(const String& path) override { return getValueForKey(path); }
};

template <typename T>
T held(const boost::any& v) {
  const T* p = boost::any_cast<T>(&v);
  return p ? *p : T();
}

}  // namespace

TEST(KeyValueCoding, WalksNestedPublishersAtTheFirstDot) {
  FloatParamMemory gain(String("dB"), 0.f, value_range<float>(-1.f, 1.f));
  Spy inner, middle, outer;
  inner["k3"] = static_cast<FloatParam*>(&gain);
  inner["a.b"] = 5;  // never reachable: the walk splits at every dot
  middle["k2"] = static_cast<KeyValueCoding*>(&inner);
  outer["k1"] = static_cast<KeyValueCoding*>(&middle);

  EXPECT_EQ(held<FloatParam*>(outer.getValueForKeyPath("k1.k2.k3")), &gain);
  EXPECT_EQ(outer.asked, std::vector<std::string>{"k1"});
  EXPECT_EQ(middle.asked, std::vector<std::string>{"k2"});
  EXPECT_EQ(inner.asked, std::vector<std::string>{"k3"});

  EXPECT_TRUE(outer.getValueForKeyPath("k1.k2.a.b").empty());
  EXPECT_TRUE(outer.getValueForKeyPath("k1.missing.k3").empty());
}

TEST(KeyValueCoding, PathWithoutDotIsOneLookupReturnedUnchanged) {
  Spy map;
  map["x"] = 42;
  EXPECT_EQ(held<int>(map.getValueForKeyPath("x")), 42);
  EXPECT_EQ(map.asked, std::vector<std::string>{"x"});
}

TEST(KeyValueCoding, OnlyNonNullKeyValueCodingPointersContinue) {
  FloatParamMemory p(String(), 0.f, value_range<float>(0.f, 1.f));
  KeyValueCodingMap nested;
  nested["k2"] = 1;
  nested[""] = 2;

  KeyValueCodingMap map;
  map["param"] = static_cast<FloatParam*>(&p);
  map["derived"] = &nested;  // held as KeyValueCodingMap*, not KeyValueCoding*
  map["null"] = static_cast<KeyValueCoding*>(nullptr);
  map["good"] = static_cast<KeyValueCoding*>(&nested);
  map[""] = static_cast<KeyValueCoding*>(&nested);

  EXPECT_TRUE(map.getValueForKeyPath("param.k2").empty());
  EXPECT_TRUE(map.getValueForKeyPath("derived.k2").empty());
  EXPECT_TRUE(map.getValueForKeyPath("null.k2").empty());
  EXPECT_EQ(held<int>(map.getValueForKeyPath("good.k2")), 1);
  EXPECT_EQ(held<int>(map.getValueForKeyPath("good.")), 2);  // empty key inside
  EXPECT_EQ(held<int>(map.getValueForKeyPath(".k2")), 1);    // empty key first
}

TEST(KeyValueCoding, NestedPublisherDecidesTheRestOfThePath) {
  Flat flat;
  flat["a.b.c"] = 7;
  KeyValueCodingMap map;
  map["flat"] = static_cast<KeyValueCoding*>(&flat);
  EXPECT_EQ(held<int>(map.getValueForKeyPath("flat.a.b.c")), 7);
}

TEST(KeyValueCoding, AllKeys) {
  struct Plain : KeyValueCoding {
  } plain;
  EXPECT_TRUE(plain.getAllKeys().empty());
  EXPECT_TRUE(plain.getValueForKeyPath("a.b").empty());

  KeyValueCodingMap map;
  map["b"] = 1;
  map["B"] = 2;
  map["a"] = 3;
  const std::set<String> keys = map.getAllKeys();
  EXPECT_EQ(std::vector<String>(keys.begin(), keys.end()), (std::vector<String>{"B", "a", "b"}));
}
