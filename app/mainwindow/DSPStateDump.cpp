/*
 * Turns the UI-side parameter values of a DSP set into text and writes one such text for each
 * track of a project. dumpProjectDSPStates drives the run: it selects a track, which puts that
 * track's state into the shared set, then has describeDSPState read the set and writeDumpFile
 * store the text. The selection must come before the reading, since the set is the same object for
 * all tracks. File errors travel back as text, an empty text standing for success, and the first
 * one ends the run.
 */
#include "app/mainwindow/DSPStateDump.h"

#include <memory>
#include <string>

#include "TsBase/Util/Exception.h"
#include "TsBase/Util/File.h"
#include "app/project/TavroProject.h"
#include "dsp/chain/DSPSet.h"
#include "dsp/element/Element.h"

namespace UI {

namespace {

// Appends "\n\t<name> (<type>): <value>" for every parameter it visits, the
// value being the UI side's as a float with six decimals.
class PrettifyParamVisitor : public DSP::Element::ParamVisitor {
 public:
  explicit PrettifyParamVisitor(String* text) : text_(text) {}

  void VisitFloat(const String& name, const DSP::ElementParam<float>& param) override {
    append(name, "Float", param.GetValue(DSP::kUIThread));
  }
  void VisitBool(const String& name, const DSP::ElementParam<bool>& param) override {
    // A switch is written as 1 or 0 so that all three kinds share the float format of append.
    append(name, "Bool", param.GetValue(DSP::kUIThread) ? 1.0f : 0.0f);
  }
  void VisitEnum(const String& name, const DSP::ElementParamEnum& param) override {
    append(name, "Enum", static_cast<float>(param.GetValue(DSP::kUIThread)));
  }

 private:
  void append(const String& name, const char* type, float value) {
    *text_ += String("\n\t%1 (%2): %3").Arg(name).Arg(String(type)).Arg(value);
  }

  String* text_;
};

}  // namespace

String describeDSPState(DSP::DSPSetBase& set) {
  String text;
  for (const auto& entry : set.GetElements()) {
    const std::shared_ptr<DSP::Element>& element = entry.second;
    // An entry without an element leaves no heading in the text, so the dump does not show that it
    // was there.
    if (!element) continue;
    text += String("\nElement: %1\n\tParam count: %2").Arg(entry.first).Arg(element->GetNumParams());
    PrettifyParamVisitor visitor(&text);
    element->VisitParams(visitor);
  }
  return text;
}

String writeDumpFile(const Util::FilePath& path, const String& text) {
  try {
    Util::File file(path);
    file.Open(Util::File::OpenFlags::Write | Util::File::OpenFlags::Truncate | Util::File::OpenFlags::Binary);
    const std::string bytes = text.StdString();
    file.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // The result is kept until after Close, so the file is closed whether or not the flush worked.
    const bool flushed = file.Flush();
    file.Close();
    if (!flushed) return String("Flush failed");
  } catch (const ::Exception::Base& e) {
    // An exception without a message still has to give a text, because the callers take an empty
    // one as success.
    return e.Message().IsEmpty() ? String("Error writing file") : e.Message();
  }
  return String();
}

DSPStateDumpResult dumpProjectDSPStates(TavroApp::TavroProject& project, DSP::DSPSetBase& set, unsigned buildNumber) {
  DSPStateDumpResult result;
  const String folder = project.getProjectFolder().GetPathString();
  const String base = folder + String("ExpectedResults.dspstate");
  auto write = [&result](const String& path, const String& text) {
    const String error = writeDumpFile(Util::FilePath(path), text);
    if (!error.IsEmpty()) {
      result.failedPath = path;
      result.error = error;
      return false;
    }
    ++result.filesWritten;
    return true;
  };
  for (unsigned i = 0; i < project.getTrackCount(); ++i) {
    project.selectTrack(i, true);
    if (!write(base + String::Number(i), describeDSPState(set))) return result;
  }
  // The lambda has already recorded a failure in the result, so its return value is not needed
  // here. This file counts too: three tracks give filesWritten 4.
  write(folder + String("BUILDNUM.PROP"), String::Number(buildNumber));
  return result;
}

}  // namespace UI
