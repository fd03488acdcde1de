// The product's DSP set description and parameter lists. The description's
// elements and children are kept by hand, as are the switches an element has
// of its own (a parameter of the main child's entry without a child
// parameter); every parameter of an element's main child is exposed on the
// element under the child's own name (so that the element's state and
// presets hold the whole module), and each module's list names every
// parameter saved with its state. Both are made here from today's modules:
// the shipped files must be what this makes.

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "TavroShared/Preset/LegacyPresetFileHandler.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/DSPSetDescription.h"

using namespace ShellTest;

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string Number(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.9g", v);
  return buffer;
}

// Parameters a composite element has of its own.
const std::set<std::string> kCompositeOwn = {"Bypass",          "Solo",
                                             "Solo Mute",       "Auto Gain Enable",
                                             "Composite Global Bypass", "Preset Changing Bypass"};

bool IsMeterChild(const std::string& name) {
  return name == "Simple Level Pre Element Meter" || name == "Simple Level Post Element Meter" ||
         name == "PreExciterSpectrum" || name == "PostExciterSpectrum" || name == "Snapshot";
}

// The child whose parameters the element exposes: the one of its own name,
// else its first child that is no meter.
const TiXmlElement* MainChild(const TiXmlElement& element) {
  const std::string name = element.Attribute("Name") ? element.Attribute("Name") : "";
  const TiXmlElement* first = nullptr;
  for (const TiXmlElement* c = element.FirstChildElement("Child"); c; c = c->NextSiblingElement("Child")) {
    const std::string child = c->Attribute("Name") ? c->Attribute("Name") : "";
    if (child == name) return c;
    if (!first && !IsMeterChild(child)) first = c;
  }
  return first;
}

// What the shipped entry of a parameter says of its own: a second name
// (aliases belong to the description, not to the module), and for a child
// that is not the element's main one, how the element stores it.
struct DescriptionChoices {
  std::string alias;
  bool ownStorage = false;
  std::string storage;
};

DescriptionChoices ChoicesOf(const TiXmlElement& child, const std::string& id, bool mainChild) {
  DescriptionChoices out;
  out.ownStorage = !mainChild;
  for (const TiXmlElement* p = child.FirstChildElement("Parameter"); p; p = p->NextSiblingElement("Parameter")) {
    if (!p->Attribute("ID") || id != p->Attribute("ID")) continue;
    if (p->Attribute("Alias")) out.alias = " Alias=\"" + Escape(p->Attribute("Alias")) + "\"";
    if (p->Attribute("Serialize")) out.storage += " Serialize=\"" + Escape(p->Attribute("Serialize")) + "\"";
    if (p->Attribute("SerializeToConfig"))
      out.storage += " SerializeToConfig=\"" + Escape(p->Attribute("SerializeToConfig")) + "\"";
  }
  return out;
}

std::string ParameterLine(const std::string& id, const DSP::ElementParamHandle& handle, const std::string& indent,
                          const DescriptionChoices& choices = DescriptionChoices()) {
  const DSP::ParamAttributes& a = DSP::GetHandleAttributes(handle);
  std::string common = " ID=\"" + Escape(id) + "\" ChildParamID=\"" + Escape(id) + "\"" + choices.alias;
  if (!a.GetUnits().IsEmpty()) common += " Units=\"" + Escape(a.GetUnits().StdString()) + "\"";
  if (choices.ownStorage) {
    common += choices.storage;
  } else {
    if (a.GetSerializeMode() == DSP::ParamAttributes::kDontSave) common += " Serialize=\"false\"";
    if (a.GetSerializeMode() == DSP::ParamAttributes::kSaveToConfig) common += " SerializeToConfig=\"true\"";
  }
  std::string line;
  switch (handle.which()) {
    case DSP::kParamFloat: {
      const auto& p = boost::get<DSP::ElementParam<float>>(handle);
      line = indent + "<Parameter Type=\"float\"" + common + " Min=\"" + Number(p.GetRange().min) + "\" Max=\"" +
             Number(p.GetRange().max) + "\" Default=\"" + Number(p.GetDefault()) + "\"";
      if (a.GetUnitKind() == 16) line += " ControlType=\"Log Frequency\"";
      return line + "/>\n";
    }
    case DSP::kParamBool: {
      const auto& p = boost::get<DSP::ElementParam<bool>>(handle);
      return indent + "<Parameter Type=\"bool\"" + common + " Default=\"" + (p.GetDefault() ? "true" : "false") +
             "\"/>\n";
    }
    default: {
      const auto& p = boost::get<DSP::ElementParamEnum>(handle);
      const auto range = p.GetRange();
      line = indent + "<Parameter Type=\"enum\"" + common + " Min=\"" + std::to_string(range.min) + "\" Max=\"" +
             std::to_string(range.max) + "\" Default=\"" + std::to_string(p.GetDefault()) + "\">\n";
      // Captions name the child's values; a value without a label gets its
      // number, which the child's labels never hold.
      std::set<std::string> seen;
      for (unsigned v = range.min; v <= range.max; ++v) {
        std::string caption = p.GetLabel(v).StdString();
        if (caption.empty() || !seen.insert(caption).second) caption = "#" + std::to_string(v);
        line += indent + "  <Value Caption=\"" + Escape(caption) + "\"/>\n";
        if (v == 0xFFFFFFFFu) break;
      }
      return line + indent + "</Parameter>\n";
    }
  }
}

// The element of the set that a description entry made, and the child
// element of its main child.
DSP::ElementDispatcher* ChildElement(DSP::AutoDSPSet& set, const std::string& element, const std::string& child) {
  auto* composite = dynamic_cast<DSP::CompositeElement*>(set.GetElementPointer(String(element.c_str())));
  if (!composite) return nullptr;
  auto found = composite->GetChildren().find(String(child.c_str()));
  if (found == composite->GetChildren().end()) return nullptr;
  return dynamic_cast<DSP::ElementDispatcher*>(found->second.element.get());
}

// The shipped description with every parameter entry made anew.
std::string MakeDescription(DSP::AutoDSPSet& set, const std::string& shipped) {
  TiXmlDocument doc;
  doc.Parse(shipped.c_str());
  EXPECT_FALSE(doc.Error()) << doc.ErrorDesc();
  const TiXmlElement* root = doc.RootElement();
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TsDSPSet-1>\n";
  if (!root) return out;
  for (const TiXmlElement* e = root->FirstChildElement("Element"); e; e = e->NextSiblingElement("Element")) {
    out += "  <Element";
    for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next())
      out += std::string(" ") + a->Name() + "=\"" + Escape(a->Value()) + "\"";
    const TiXmlElement* main = MainChild(*e);
    if (!e->FirstChildElement("Child")) {
      out += "/>\n";
      continue;
    }
    out += ">\n";
    for (const TiXmlElement* c = e->FirstChildElement("Child"); c; c = c->NextSiblingElement("Child")) {
      const std::string name = c->Attribute("Name") ? c->Attribute("Name") : "";
      // The main child exposes all its parameters; another child exposes
      // none unless the shipped entry forwards some of them.
      const bool forwards = c == main || c->FirstChildElement("Parameter");
      DSP::ElementDispatcher* child = forwards ? ChildElement(set, e->Attribute("Name"), name) : nullptr;
      // (ID, line), in the order of the IDs.
      std::vector<std::pair<std::string, std::string>> lines;
      if (child)
        for (const auto& p : child->GetParamMap())
          if (!kCompositeOwn.count(p.first.StdString()))
            lines.emplace_back(p.first.StdString(), ParameterLine(p.first.StdString(), p.second, "      ",
                                                                  ChoicesOf(*c, p.first.StdString(), c == main)));
      if (c == main)
        for (const TiXmlElement* p = c->FirstChildElement("Parameter"); p; p = p->NextSiblingElement("Parameter")) {
          if (p->Attribute("ChildParamID") || !p->Attribute("ID")) continue;
          std::string line = "      <Parameter";
          for (const TiXmlAttribute* a = p->FirstAttribute(); a; a = a->Next())
            line += std::string(" ") + a->Name() + "=\"" + Escape(a->Value()) + "\"";
          // An own enumeration may name its values.
          std::string values;
          for (const TiXmlElement* v = p->FirstChildElement(); v; v = v->NextSiblingElement()) {
            EXPECT_EQ(std::string("Value"), v->Value()) << p->Attribute("ID");
            values += std::string("        <Value Caption=\"") + Escape(v->Attribute("Caption") ? v->Attribute("Caption") : "") +
                      "\"/>\n";
          }
          line += values.empty() ? "/>\n" : ">\n" + values + "      </Parameter>\n";
          const std::string id = p->Attribute("ID");
          auto at = std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return id < l.first; });
          lines.insert(at, {id, line});
        }
      std::string params;
      for (const auto& l : lines) params += l.second;
      if (params.empty()) {
        out += "    <Child Name=\"" + Escape(name) + "\"/>\n";
      } else {
        out += "    <Child Name=\"" + Escape(name) + "\">\n" + params + "    </Child>\n";
      }
    }
    out += "  </Element>\n";
  }
  return out + "</TsDSPSet-1>\n";
}

// One module's list: its element's parameters saved with state, each
// named for the host with the module's prefix.
struct ListSource {
  const char* file;
  const char* element;
  const char* prefix;
};

const ListSource kLists[] = {
    {"AutomatableParamList_Gain.txt", "Gain Input", ""},
    {"AutomatableParamList_Global.txt", "Global", ""},
    {"AutomatableParamList_EQ.txt", "Equalizer", "EQ"},
    {"AutomatableParamList_Post_EQ.txt", "Post Equalizer", "Post EQ"},
    {"AutomatableParamList_DynamicEQ.txt", "Dynamic EQ", "DynEQ"},
    {"AutomatableParamList_Dynamics.txt", "Dynamics", "Dynamics"},
    {"AutomatableParamList_Exciter.txt", "Exciter", "Exciter"},
    {"AutomatableParamList_Imager.txt", "Stereo Imager", "Imager"},
    {"AutomatableParamList_Maximizer.txt", "Maximizer", "Maximizer"},
    {"AutomatableParamList_VintageCompressor.txt", "Vintage Compressor", "VComp"},
    {"AutomatableParamList_VintageEQ.txt", "Vintage EQ", "VEQ"},
    {"AutomatableParamList_VintageLimiter.txt", "Vintage Limiter", "VLimiter"},
    {"AutomatableParamList_VintageTape.txt", "Vintage Tape", "VTape"},
};

const char* const kNotAutomated[] = {"Global Bypass", "Preset Changing Bypass", "Composite Global Bypass", "Solo",
                                     "Solo Mute"};

// The parameters an element has once its description exposes its main
// child's: its own, then the child's, as the description gives them.
std::vector<std::pair<std::string, int>> ExposedParameters(DSP::AutoDSPSet& set, const std::string& shipped,
                                                           const std::string& element) {
  std::vector<std::pair<std::string, int>> out;
  DSP::Element* e = set.GetElementPointer(String(element.c_str()));
  if (!e) return out;
  auto* composite = dynamic_cast<DSP::CompositeElement*>(e);
  if (!composite) {
    for (const auto& p : e->GetParamMap())
      out.emplace_back(p.first.StdString(), DSP::GetHandleAttributes(p.second).GetSerializeMode());
    return out;
  }
  for (const auto& p : e->GetParamMap())
    if (kCompositeOwn.count(p.first.StdString()))
      out.emplace_back(p.first.StdString(), DSP::GetHandleAttributes(p.second).GetSerializeMode());
  TiXmlDocument doc;
  doc.Parse(shipped.c_str());
  for (const TiXmlElement* x = doc.RootElement() ? doc.RootElement()->FirstChildElement("Element") : nullptr; x;
       x = x->NextSiblingElement("Element")) {
    if (element != x->Attribute("Name")) continue;
    const TiXmlElement* main = MainChild(*x);
    DSP::ElementDispatcher* child = main ? ChildElement(set, element, main->Attribute("Name")) : nullptr;
    if (child)
      for (const auto& p : child->GetParamMap())
        if (!kCompositeOwn.count(p.first.StdString()))
          out.emplace_back(p.first.StdString(), DSP::GetHandleAttributes(p.second).GetSerializeMode());
  }
  return out;
}

std::string MakeList(DSP::AutoDSPSet& set, const std::string& shipped, const ListSource& source) {
  // The gain elements hold both sides' gains: each lists its own side.
  std::vector<std::pair<std::string, std::string>> elements = {{source.element, ""}};
  if (std::string(source.element) == "Gain Input") elements = {{"Gain Input", "Input"}, {"Gain Output", "Output"}};
  std::string out;
  for (const auto& [element, side] : elements) {
    std::vector<std::pair<std::string, int>> params = ExposedParameters(set, shipped, element);
    std::sort(params.begin(), params.end());
    for (const auto& p : params) {
      if (p.second != DSP::ParamAttributes::kSaveWithState) continue;
      if (!side.empty() && p.first.find(side) == std::string::npos) continue;
      bool skip = false;
      for (const char* n : kNotAutomated) skip = skip || (p.first == n && element != "Global");
      if (skip) continue;
      // A name that begins with the prefix keeps it once.
      const std::string prefix = source.prefix;
      const bool prefixed = prefix.empty() || p.first.compare(0, prefix.size(), prefix) == 0;
      const std::string host = prefixed ? p.first : prefix + " " + p.first;
      out += host + "\t" + element + "\t" + p.first + "\n";
    }
  }
  return out;
}

std::string Shipped(const std::string& name) { return ReadFile(std::string(TAVRO_SHARED_RESOURCES) + "/DSP/" + name); }

// Writes what the modules make beside the build and tells where it is.
std::string Offer(const std::string& name, const std::string& text) {
  const std::string folder = std::string(TAVRO_SHELL_BUILD_DIR) + "/made-resources/DSP";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/" + name, std::ios::binary) << text;
  return folder + "/" + name;
}

}  // namespace

TEST(ShippedResources, DescriptionExposesEveryParameterOfTodaysModules) {
  Instance suite(Find("TsTavro7"));
  ASSERT_NE(suite.core, nullptr);
  const std::string shipped = Shipped("DSPSet.xml");
  const std::string made = MakeDescription(suite.set(), shipped);
  EXPECT_EQ(made, shipped) << "the modules changed: compare with " << Offer("DSPSet.xml", made);
}

TEST(ShippedResources, ListsNameEveryParameterSavedWithState) {
  Instance suite(Find("TsTavro7"));
  ASSERT_NE(suite.core, nullptr);
  const std::string shipped = Shipped("DSPSet.xml");
  for (const ListSource& source : kLists) {
    const std::string made = MakeList(suite.set(), shipped, source);
    EXPECT_FALSE(made.empty()) << source.file;
    EXPECT_EQ(made, Shipped(source.file)) << "compare with " << Offer(source.file, made);
  }
}

// Every parameter that presets name (this generation's, and the older ones
// read into it) is one the suite's elements answer for, by its name or an
// alias: one they lacked would be dropped from every preset read, and a panel
// reading it would find nothing. Only the older generation's switches that
// today's modules have no use for are left out.
TEST(ShippedResources, TheSuiteAnswersForEveryParameterItsPresetsName) {
  const std::set<std::pair<std::string, std::string>> unused = {
      {"Dynamics", "Sidechain Source"}, {"Dynamics", "Aux: Sidechain Source"}, {"Dynamics", "Enable Crossover Learn"},
      {"Stereo Imager", "Enable Crossover Learn"}, {"Equalizer", "Show Gridlines"}, {"Post Equalizer", "Show Gridlines"},
      {"Exciter", "Enable"}, {"Exciter", "Enable Mini Spectrum"}, {"Exciter", "Left/Right Selection"},
      {"Maximizer", "Enable Stereo Link"}, {"Maximizer", "Gain Reduction Mode"}};
  Instance suite(Find("TsTavro7"));
  ASSERT_NE(suite.core, nullptr);
  for (const Preset::ParamKey& key : Preset::LegacyPresetFileHandler::CurrentParams()) {
    if (unused.count({key.first.StdString(), key.second.StdString()})) continue;
    auto* e = dynamic_cast<DSP::ElementDispatcher*>(suite.set().GetElementPointer(key.first));
    EXPECT_TRUE(e && e->GetParamMap().count(e->ResolveParamName(key.second)))
        << key.first.StdString() << " / " << key.second.StdString();
  }
}
