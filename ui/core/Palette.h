#pragma once

#include <map>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"

namespace UI {

// The named colours, opacities, flags and integers of a look. A derived look
// fills the tables in its own initNamedValues, called from its constructor,
// so that it adds to and overrides its base look's values.
class Palette {
 public:
  Palette() = default;
  virtual void initNamedValues() {}
  virtual ~Palette() = default;

  void setColor(const String& name, unsigned int color) { m_colors[name] = color; }
  void setAlpha(const String& name, unsigned char alpha) { m_alphas[name] = alpha; }
  // An unset value removes the name.
  void setBool(const String& name, checked_value<bool> value);
  void setInt(const String& name, checked_value<int> value);

  bool hasColor(const String& name) const { return m_colors.count(name) != 0; }
  bool hasAlpha(const String& name) const { return m_alphas.count(name) != 0; }
  bool hasBool(const String& name) const { return m_bools.count(name) != 0; }
  bool hasInt(const String& name) const { return m_ints.count(name) != 0; }

  checked_value<unsigned int> getColor(const String& name) const;
  checked_value<unsigned char> getAlpha(const String& name) const;
  checked_value<bool> getBool(const String& name) const;
  checked_value<int> getInt(const String& name) const;

  // Append the table's names, in name order.
  void getColorNames(std::vector<String>& names) const;
  void getAlphaNames(std::vector<String>& names) const;
  void getBoolNames(std::vector<String>& names) const;
  void getIntNames(std::vector<String>& names) const;

 private:
  Palette(const Palette&) = delete;
  Palette& operator=(const Palette&) = delete;

  std::map<String, unsigned int> m_colors;
  std::map<String, unsigned char> m_alphas;
  std::map<String, bool> m_bools;
  std::map<String, int> m_ints;
};

}  // namespace UI
