/*
 * Sorts a flat list of plug-ins into named groups. A plug-in that names its group goes there; the
 * others are keyed by the leading text of their description, and a group of several then takes its
 * name from the words its members share. Lone plug-ins under a guessed key move to the empty key,
 * and the result is ordered by name, an empty name last.
 */
#include "Vodove/Hosting/PluginGrouping.h"

#include <algorithm>
#include <map>
#include <string>

namespace Vodove {

namespace {

std::string lowerASCII(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Non-empty keys first in byte order, the empty key last.
struct KeyOrder {
  bool operator()(const std::string& a, const std::string& b) const {
    if (a.empty() != b.empty()) return b.empty();
    return a < b;
  }
};

std::vector<String> words(const String& text) { return text.Split(' '); }

// The leading words of `a` and `b` agree as far as the shorter goes.
bool leadingWordsAgree(const std::vector<String>& a, const std::vector<String>& b) {
  // An empty list agrees with everything, so the caller skips keys without words.
  const size_t n = std::min(a.size(), b.size());
  return std::equal(a.begin(), a.begin() + n, b.begin());
}

// The words that may name a group: for an Audio Unit those before the first colon, otherwise all
// but the last, so "Acme Space Verb" gives "Acme Space". A single word is kept.
std::vector<String> significantWords(const PluginInfo& p) {
  if (p.id.kind == PluginID::AU) {
    const std::vector<String> parts = p.text.Split(':');
    return parts.empty() ? std::vector<String>() : words(parts.front());
  }
  std::vector<String> w = words(p.text);
  if (w.size() >= 2) w.pop_back();
  return w;
}

// Orders by state number, then kind, then text without regard to ASCII case; equal members keep
// their order.
void sortMembers(std::vector<PluginInfo>& members) {
  std::stable_sort(members.begin(), members.end(), [](const PluginInfo& a, const PluginInfo& b) {
    const int32_t sa = static_cast<int32_t>(a.state), sb = static_cast<int32_t>(b.state);
    if (sa != sb) return sa < sb;
    if (a.id.kind != b.id.kind) return a.id.kind < b.id.kind;
    return lowerASCII(a.text.StdString()) < lowerASCII(b.text.StdString());
  });
}

}  // namespace

std::vector<PluginGroup> groupPluginsByManufacturer(const std::vector<PluginInfo>& plugins) {
  std::map<std::string, std::vector<PluginInfo>, KeyOrder> groups;
  groups[std::string()];
  // Plug-ins whose description names their group (an LV2 plug-in's class or
  // author) go there, a group of one member too.
  std::map<std::string, std::vector<PluginInfo>> described;
  for (const PluginInfo& p : plugins) {
    if (!p.group.IsEmpty()) {
      described[p.group.StdString()].push_back(p);
      continue;
    }
    String key;
    if (p.id.kind == PluginID::AU) {
      const std::vector<String> parts = p.text.Split(':');
      if (parts.size() >= 2) key = parts.front();
    }
    if (key.IsEmpty()) {
      const std::vector<String> parts = p.text.Split(' ');
      if (parts.size() >= 2) key = parts.front();
    }
    if (!key.IsEmpty()) {
      // Joins a group already begun under a shorter or longer form: with "Acme" present, the key
      // "Acme Audio" becomes "Acme". The outcome therefore depends on the order of the input.
      for (const auto& entry : groups) {
        const std::vector<String> existing = words(String(entry.first));
        if (!existing.empty() && leadingWordsAgree(existing, words(key))) key = String(entry.first);
      }
    }
    groups[key.StdString()].push_back(p);
  }

  std::vector<PluginGroup> out;
  for (auto& entry : groups) {
    std::vector<PluginInfo>& members = entry.second;
    if (members.empty()) continue;
    String name(entry.first);
    if (members.size() >= 2) {
      const std::vector<String> first = significantWords(members.front());
      // Counts the leading words common to all members: "Acme Verb One", "Acme Verb Two" and "Acme
      // Delay" bring it from 2 to 1, which names the group "Acme".
      size_t count = first.size();
      for (size_t m = 1; m < members.size(); ++m) {
        const std::vector<String> other = significantWords(members[m]);
        size_t shared = 0;
        while (shared < first.size() && shared < other.size() && first[shared] == other[shared]) ++shared;
        count = std::min(count, shared);
      }
      name = String::Join(String(" "), std::vector<String>(first.begin(), first.begin() + count));
      if (count == 0) name = String();
    }
    if (!name.IsEmpty() && members.size() == 1) {
      // KeyOrder puts the empty key last, so this loop has yet to reach that group and still
      // handles what is added here.
      groups[std::string()].push_back(members.front());
      continue;
    }
    sortMembers(members);
    out.emplace_back(name, std::move(members));
  }
  for (auto& entry : described) {
    const String name(entry.first);
    // Compares with the final names, not the keys, and exactly, case included.
    auto same = std::find_if(out.begin(), out.end(), [&](const PluginGroup& g) { return g.first == name; });
    if (same == out.end()) {
      sortMembers(entry.second);
      out.emplace_back(name, std::move(entry.second));
    } else {
      same->second.insert(same->second.end(), entry.second.begin(), entry.second.end());
      sortMembers(same->second);
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const PluginGroup& a, const PluginGroup& b) {
    if (a.first.IsEmpty() != b.first.IsEmpty()) return b.first.IsEmpty();
    return lowerASCII(a.first.StdString()) < lowerASCII(b.first.StdString());
  });
  return out;
}

}  // namespace Vodove
