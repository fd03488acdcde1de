/*
 * Parses the XML description of a DSP set into plain ElementDescription records. The text is
 * checked first, then parsed, and each Element tag under the root becomes a record with its Child
 * tags, whose parameters are read by type into a float, enum or bool config. The small attribute
 * readers decide what an absent, empty or unreadable value turns into. They do not all decide
 * alike, so switching an attribute to another reader changes what existing text means.
 */
#include "dsp/chain/DSPSetDescription.h"

#include <tinyxml.h>

#include <cstring>

#include "TsBase/Util/XMLText.h"

namespace DSP {

namespace {

String Attr(const TiXmlElement* e, const char* name) {
  const char* v = e->Attribute(name);
  return String(v ? v : "");
}

// An attribute that is present but empty counts as absent here.
bool Has(const TiXmlElement* e, const char* name) {
  const char* v = e->Attribute(name);
  return v && *v;
}

// Valid when given; set only for exactly "true".
checked_value<bool> ExactFlag(const TiXmlElement* e, const char* name) {
  if (!Has(e, name)) return checked_value<bool>();
  return checked_value<bool>(Attr(e, name) == String("true"));
}

// Ignores case, unlike ExactFlag: "True" gives a valid true here and a valid false there. Absent
// gives no value in both.
checked_value<bool> LowerFlag(const TiXmlElement* e, const char* name) {
  if (!Has(e, name)) return checked_value<bool>();
  return checked_value<bool>(Attr(e, name).ToLower() == String("true"));
}

// Zero stands for absent, empty and unreadable alike, so a float parameter's Range is valid even
// without Min and Max, and then spans 0 to 0.
float FloatAttr(const TiXmlElement* e, const char* name) {
  if (!Has(e, name)) return 0.0f;
  const checked_value<double> v = Attr(e, name).ToDouble();
  return v.valid() ? static_cast<float>(v.get()) : 0.0f;
}

checked_value<String> TextAttr(const TiXmlElement* e, const char* name) {
  if (!Has(e, name)) return checked_value<String>();
  return checked_value<String>(Attr(e, name));
}

std::vector<String> ChildIDs(const TiXmlElement* e) {
  std::vector<String> ids;
  if (!Has(e, "ChildParamID")) return ids;
  for (const String& item : Attr(e, "ChildParamID").Split(',')) {
    // Drops a single leading space, so "a, b" gives "a" and "b". Empty items stay in the list
    // because ReadChild gives them a meaning.
    if (item.Length() && item.CStr()[0] == ' ') ids.push_back(item.Right(item.Length() - 1));
    else ids.push_back(item);
  }
  return ids;
}

template <typename P>
void ReadCommon(const TiXmlElement* e, P& p) {
  p.ID = Attr(e, "ID");
  p.Units = TextAttr(e, "Units");
  p.ChildParamIDs = ChildIDs(e);
  p.Alias = TextAttr(e, "Alias");
  p.Serialize = LowerFlag(e, "Serialize");
  // Needs p.Serialize to be read first: an explicit Serialize of "false" turns a SerializeToConfig
  // of "true" into a valid false. Without Serialize the flag stands as written.
  if (Has(e, "SerializeToConfig")) {
    const bool on = Attr(e, "SerializeToConfig").ToLower() == String("true");
    p.SerializeToConfig = checked_value<bool>(on && (!p.Serialize.valid() || p.Serialize.get()));
  }
}

// Has three outcomes: absent gives the caller's default, a readable number gives itself, and
// unreadable text gives no value at all. An empty NumBands thus becomes 1, while "x" leaves it
// invalid.
checked_value<unsigned> UnsignedAttr(const TiXmlElement* e, const char* name, unsigned absent) {
  if (!Has(e, name)) return checked_value<unsigned>(absent);
  const checked_value<unsigned> v = Attr(e, name).ToUInt(10);
  return v.valid() ? v : checked_value<unsigned>();
}

ElementDescription::Child ReadChild(const TiXmlElement* c) {
  ElementDescription::Child child;
  for (const TiXmlElement* p = c->FirstChildElement(); p; p = p->NextSiblingElement()) {
    const String type = Attr(p, "Type").ToLower();
    ParamConfig config;
    std::vector<String> ids;
    String id;
    if (type == String("float")) {
      FloatParamConfig f;
      ReadCommon(p, f);
      f.Invert = LowerFlag(p, "Invert");
      f.Default = FloatAttr(p, "Default");
      f.Range = checked_value<value_range<float>>(value_range<float>(FloatAttr(p, "Min"), FloatAttr(p, "Max")));
      f.ControlType = TextAttr(p, "ControlType");
      ids = f.ChildParamIDs;
      id = f.ID;
      config = f;
    } else if (type == String("enum")) {
      EnumParamConfig en;
      ReadCommon(p, en);
      // Text that is no integer falls back to 0 like a missing attribute, so Default is valid in
      // either case.
      if (Has(p, "Default")) {
        const checked_value<int> d = Attr(p, "Default").ToInt(10);
        en.Default = checked_value<int>(d.valid() ? d.get() : 0);
      } else {
        en.Default = checked_value<int>(0);
      }
      // Each child tag counts as one value, whatever its name, and so raises the default Max.
      for (const TiXmlElement* v = p->FirstChildElement(); v; v = v->NextSiblingElement()) {
        EnumValueConfig value;
        value.Caption = Attr(v, "Caption");
        value.ChildCaption = TextAttr(v, "ChildCaption");
        en.Values.push_back(value);
      }
      en.Min = UnsignedAttr(p, "Min", 0);
      // Must come after the values are read: three values give a default Max of 2. The empty list
      // is split off because size() - 1 would wrap around to a huge number.
      en.Max = UnsignedAttr(p, "Max", en.Values.empty() ? 0u : static_cast<unsigned>(en.Values.size() - 1));
      ids = en.ChildParamIDs;
      id = en.ID;
      config = en;
    } else if (type == String("bool")) {
      BoolParamConfig b;
      ReadCommon(p, b);
      b.Default = Attr(p, "Default").ToLower() == String("true");
      // Any text but "false" sets it.
      b.GlobalBypass = checked_value<bool>(Has(p, "GlobalBypass") && !(Attr(p, "GlobalBypass").ToLower() == String("false")));
      ids = b.ChildParamIDs;
      id = b.ID;
      config = b;
    } else {
      // A parameter with another Type, or none, is left out altogether, along with its
      // ChildParamID entries.
      continue;
    }
    // With a repeated ID the later parameter replaces the earlier one.
    child.Params[id] = config;
    for (const String& entry : ids) {
      // The listed names are the keys and this parameter's ID is the value: ID "gain" with
      // ChildParamID "l, r" gives l -> gain and r -> gain. An empty item maps gain to itself, and
      // without the attribute there is no entry.
      if (entry.Length() == 0) child.ChildParamMap[id] = id;
      else child.ChildParamMap[entry] = id;
    }
  }
  child.Name = Attr(c, "Name");
  return child;
}

ElementDescription ReadElement(const TiXmlElement* e) {
  ElementDescription d;
  d.Name = Attr(e, "Name");
  d.HasBypass = ExactFlag(e, "HasBypass");
  d.HasSoloMute = ExactFlag(e, "HasSoloMute");
  d.IsPreChain = ExactFlag(e, "IsPreChain");
  d.IsPostChain = ExactFlag(e, "IsPostChain");
  d.NumBands = UnsignedAttr(e, "NumBands", 1);
  d.HasAutoGain = ExactFlag(e, "HasAutoGain");
  for (const TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
    if (String(c->Value()) == String("Child")) d.Children.push_back(ReadChild(c));
  return d;
}

}  // namespace

std::vector<ElementDescription> readDSPSetDescription(const char* text) {
  std::vector<ElementDescription> result;
  if (!text) return result;
  std::string padded;
  if (Util::XMLText::Check(text, std::strlen(text), padded) != Util::XMLText::Result::Ok) return result;
  TiXmlDocument doc;
  doc.Parse(padded.c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (doc.Error()) return result;
  const TiXmlElement* root = doc.RootElement();
  if (!root) return result;
  // The version is part of the root's name, so a root such as TsDSPSet-2 is refused as a whole.
  if (!(String(root->Value()) == String("%1-%2").Arg(String("TsDSPSet")).Arg(1))) return result;
  std::map<String, ElementDescription> named;
  for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
    const String name(e->Value());
    if (name == String("Element")) result.push_back(ReadElement(e));
    else if (name == String("ElementFromXML")) result.push_back(named[Attr(e, "Name")]);
  }
  return result;
}

}  // namespace DSP
