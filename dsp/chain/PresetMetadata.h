#pragma once

#include <boost/optional.hpp>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "TsBase/Util/String.h"

namespace DSP {
class DSPSetBase;
class Element;
}  // namespace DSP

namespace Preset {

typedef std::pair<String, String> ParamKey;  // (element name, parameter name)

// Which preset category stores each parameter and each element's state block.
class PresetMetadataBase {
 public:
  typedef boost::optional<String> OptionalCategory;

  PresetMetadataBase() = default;
  PresetMetadataBase(const PresetMetadataBase& other);
  PresetMetadataBase& operator=(const PresetMetadataBase& other);
  virtual ~PresetMetadataBase() = default;

  virtual const std::set<String>& getCategories() const { return categories_; }
  virtual OptionalCategory getParamCategory(const String& element, const String& param) const;
  virtual bool hasParamCategory(const String& element, const String& param) const;
  virtual OptionalCategory getElementCategory(const String& element) const;
  virtual bool hasElementCategory(const String& element) const;

  void addCategory(const String& name) { categories_.insert(name); }
  void setParamCategory(const String& element, const String& param, const OptionalCategory& category);
  void setElementCategory(const String& element, const OptionalCategory& category);
  void setElementCategoryName(const String& element, const String& category);
  void addStateOnlyElement(const String& name) { stateOnly_.insert(name.StdString()); }
  bool isStateOnlyElement(const String& name) const { return stateOnly_.count(name.StdString()) != 0; }
  // Gives every parameter saved with presets, and the state block, a category.
  void assignElementCategory(const DSP::Element* element, const String& elementName, const String& category);
  void excludeElement(const DSP::Element* element, const String& elementName);
  void excludeParam(const String& element, const String& param);
  void excludeElementState(const String& element);

  const std::map<ParamKey, OptionalCategory>& getParamCategories() const { return paramCategory_; }

  // The table's entries for one element's parameters, asked for in ascending
  // order as an element's parameter map holds them: one walk through the
  // entries instead of a lookup for each. A parameter asked for out of order
  // is not found.
  class ParamCategoryWalk {
   public:
    ParamCategoryWalk(const PresetMetadataBase& table, const String& element);
    // Null when the parameter has no entry.
    const OptionalCategory* find(const String& param);

   private:
    std::map<ParamKey, OptionalCategory>::const_iterator at_, end_;
  };

 private:
  // Hash and equality of a key as the ordered map sees it (bytes, lengths,
  // a null text apart from an empty one).
  struct ParamKeyHash {
    size_t operator()(const ParamKey& key) const;
  };
  struct ParamKeyEqual {
    bool operator()(const ParamKey& a, const ParamKey& b) const { return !(a < b) && !(b < a); }
  };
  void storeParamCategory(const ParamKey& key, const OptionalCategory& category);
  void eraseParamCategory(const ParamKey& key);

  std::set<String> categories_;
  std::map<ParamKey, OptionalCategory> paramCategory_;
  // The same entries by hash, for lookups: a table covers thousands of
  // parameters and presets look up every one of them.
  std::unordered_map<ParamKey, const OptionalCategory*, ParamKeyHash, ParamKeyEqual> paramIndex_;
  std::map<String, OptionalCategory> elementCategory_;
  std::unordered_set<std::string> excludedParams_;
  std::unordered_set<std::string> excludedElements_;
  std::unordered_set<std::string> stateOnly_;
};

// The application's category table over its DSP set.
class PresetMetadata : public PresetMetadataBase {
 public:
  explicit PresetMetadata(DSP::DSPSetBase* set);
  DSP::DSPSetBase* getDSPSet() const { return set_; }

 private:
  DSP::DSPSetBase* set_;
};

// The element the set finds under the given key (an automatic set looks in
// its chain map too) or, failing that, the element of the given name.
std::shared_ptr<DSP::Element> FindElementByName(DSP::DSPSetBase* set, const String& name);

}  // namespace Preset
