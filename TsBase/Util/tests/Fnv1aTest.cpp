/*
 * Checks the 64-bit FNV-1a hash against known digests, and that a digest can be carried from one
 * piece of data to the next.
 */
#include "TsBase/Util/Fnv1a.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The published FNV-1a 64-bit test vectors.
TEST(Fnv1a64, MatchesThePublishedVectors) {
  struct Case {
    const char* text;
    uint64_t digest;
  } cases[] = {
      {"", 0xcbf29ce484222325ull},       {"a", 0xaf63dc4c8601ec8cull},     {"b", 0xaf63df4c8601f1a5ull},
      {"c", 0xaf63de4c8601eff2ull},      {"foo", 0xdcb27518fed9d577ull},   {"foobar", 0x85944171f73967e8ull},
      {"chongo was here!\n", 0x46810940eff5f915ull},
  };
  for (const Case& c : cases) EXPECT_EQ(c.digest, Util::Fnv1a64(c.text, std::strlen(c.text))) << c.text;
}

// A digest taken in parts is the digest of the whole.
TEST(Fnv1a64, GoesOnFromAnEarlierDigest) {
  const std::string text = "foobar";
  // Both ends are included: cut 0 hashes an empty first part, which must give the normal starting
  // value, and cut 6 adds an empty rest, which must change nothing.
  for (size_t cut = 0; cut <= text.size(); ++cut)
    EXPECT_EQ(Util::Fnv1a64(text.data(), text.size()),
              Util::Fnv1a64(text.data() + cut, text.size() - cut, Util::Fnv1a64(text.data(), cut)))
        << cut;
}

}  // namespace
