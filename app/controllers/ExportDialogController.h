#pragma once

// The export dialog's controller as the main window uses it: the support
// folder, the sample rate, and the all-tracks and file-name signals. This
// form records the values it was given; it exports nothing.

#include <vector>

#include "TsBase/Util/Path.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/Trackable.h"

namespace DSP {
class AutoDSPSet;
}
namespace TavroApp {
class TavroProject;
}

namespace UIControllers {

class ExportDialogController : public Trackable {
 public:
  ExportDialogController(TavroApp::TavroProject* project, DSP::AutoDSPSet* dspSet);
  virtual ~ExportDialogController();
  ExportDialogController(const ExportDialogController&) = delete;
  ExportDialogController& operator=(const ExportDialogController&) = delete;

  void setSupportFolder(const Util::FolderPath& folder);
  // 44100 for the two compressed formats.
  void setSampleRate(float rate);

  TavroApp::TavroProject* getProject() const { return project_; }
  DSP::AutoDSPSet* getDSPSet() const { return dspSet_; }
  const std::vector<Util::FolderPath>& getSupportFolderCalls() const { return supportFolders_; }
  const std::vector<float>& getSampleRateCalls() const { return sampleRates_; }

  Signal<bool> allTracksChanged;
  Signal<String> fileNameChanged;

 private:
  TavroApp::TavroProject* project_;
  DSP::AutoDSPSet* dspSet_;
  std::vector<Util::FolderPath> supportFolders_;
  std::vector<float> sampleRates_;
};

}  // namespace UIControllers
