#include "app/controllers/ExportDialogController.h"

namespace UIControllers {

ExportDialogController::ExportDialogController(TavroApp::TavroProject* project, DSP::AutoDSPSet* dspSet)
    : project_(project), dspSet_(dspSet) {}

ExportDialogController::~ExportDialogController() = default;

void ExportDialogController::setSupportFolder(const Util::FolderPath& folder) { supportFolders_.push_back(folder); }

void ExportDialogController::setSampleRate(float rate) { sampleRates_.push_back(rate); }

}  // namespace UIControllers
