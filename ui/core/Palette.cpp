/*
 * Backs the named-value tables with small templates, so that storing, lookup and listing follow
 * one rule for every value type. A missing name comes back as an unset value, and the listing
 * calls add to the caller's vector without clearing it. Colours and alphas can be replaced but not
 * removed.
 */
#include "ui/core/Palette.h"

namespace UI {

namespace {

template <typename T>
checked_value<T> lookUp(const std::map<String, T>& table, const String& name) {
  // Uses find because operator[] would insert a missing name and cannot be called on a const map.
  auto it = table.find(name);
  return it == table.end() ? checked_value<T>() : checked_value<T>(it->second);
}

template <typename T>
void store(std::map<String, T>& table, const String& name, const checked_value<T>& value) {
  // Presence decides, not the value: a valid false is stored, while an unset value erases the
  // name, which does nothing if it is absent.
  if (value.valid())
    table[name] = value.get();
  else
    table.erase(name);
}

template <typename T>
void appendNames(const std::map<String, T>& table, std::vector<String>& names) {
  for (const auto& entry : table) names.push_back(entry.first);
}

}  // namespace

void Palette::setBool(const String& name, checked_value<bool> value) { store(m_bools, name, value); }
void Palette::setInt(const String& name, checked_value<int> value) { store(m_ints, name, value); }

checked_value<unsigned int> Palette::getColor(const String& name) const { return lookUp(m_colors, name); }
checked_value<unsigned char> Palette::getAlpha(const String& name) const { return lookUp(m_alphas, name); }
checked_value<bool> Palette::getBool(const String& name) const { return lookUp(m_bools, name); }
checked_value<int> Palette::getInt(const String& name) const { return lookUp(m_ints, name); }

void Palette::getColorNames(std::vector<String>& names) const { appendNames(m_colors, names); }
void Palette::getAlphaNames(std::vector<String>& names) const { appendNames(m_alphas, names); }
void Palette::getBoolNames(std::vector<String>& names) const { appendNames(m_bools, names); }
void Palette::getIntNames(std::vector<String>& names) const { appendNames(m_ints, names); }

}  // namespace UI
