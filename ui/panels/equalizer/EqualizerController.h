#pragma once

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/Trackable.h"

namespace DSP {
class AutoDSPSet;
class ElementDispatcher;
}  // namespace DSP

namespace UI {
namespace Panel {

// The window-less companion of one Equalizer panel: which element it edits,
// the short name its history texts start with, and one notification for
// every change of the element's matching and surgical settings. Switching a
// channel to surgical mode first folds that channel's eight bands onto the
// shapes and values surgical mode supports. UI thread only.
class EqualizerController : public Trackable {
 public:
  // Looks the element up once; a set without it leaves `element` null and
  // makes no connection.
  EqualizerController(DSP::AutoDSPSet* dspSet, const String& elementName, const String& shortName);
  ~EqualizerController();

  EqualizerController(const EqualizerController&) = delete;
  EqualizerController& operator=(const EqualizerController&) = delete;

  // After any watched parameter changed (and after a surgical conversion).
  Signal<> settingsChanged;
  DSP::ElementDispatcher* element = nullptr;
  String elementName;
  String shortName;

  // Converts bands 1 to 8 of one channel (0 main, 1 aux: the "Aux: "
  // parameters) for surgical mode, each value set as one gesture.
  void convertBandsForSurgicalMode(unsigned channel);

 private:
  void watch(const char* name);
  void watchSurgical(unsigned channel);
};

}  // namespace Panel
}  // namespace UI
