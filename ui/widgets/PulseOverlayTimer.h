#pragma once

#include <map>

#include "ui/core/Window.h"

namespace UI {

// Receives the pulse of a shared pulse timer.
class PulseOverlayTimerClient {
 public:
  virtual ~PulseOverlayTimerClient() = default;
  // State 0 carries no pulse; the phase runs from 0 to 255.
  virtual void onPulse(int state, unsigned int phase) = 0;
};

// An invisible window whose frame timer steps a phase from 0 to 255 and
// hands it to every registered client, so that widgets blink together.
class PulseOverlayTimer : public Window {
 public:
  PulseOverlayTimer(Frame* frame, Window* parent, String name, unsigned int intervalMs = 30, unsigned int step = 8);
  ~PulseOverlayTimer() override;

  void registerClient(PulseOverlayTimerClient* client, bool flag);
  void unregisterClient(PulseOverlayTimerClient* client);
  bool isRegistered(const PulseOverlayTimerClient* client) const;
  unsigned int getPhase() const { return m_uPhase; }
  // One step of the phase; every client gets it.
  void step();

  void draw(DrawContext&) override {}
  void onTimer(unsigned timerId) override;

 private:
  std::map<PulseOverlayTimerClient*, bool> m_clients;
  unsigned int m_uPhase = 0;
  unsigned int m_uStep;
  unsigned int m_uTimer = 0;
};

}  // namespace UI
