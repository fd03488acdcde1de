#include "app/controllers/DialogController.h"

namespace UIControllers {

DialogController::DialogController(AudioEngine::AudioEngine* engine, TavroApp::TavroProject* project,
                                   Tasks::TaskMaster* taskMaster)
    : engine_(engine), project_(project), taskMaster_(taskMaster) {}

DialogController::~DialogController() = default;

void DialogController::setClosing(bool closing) {
  closingCalls_.push_back(closing);
  closing_ = closing;
}

}  // namespace UIControllers
