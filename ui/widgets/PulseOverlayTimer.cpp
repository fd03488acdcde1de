#include "ui/widgets/PulseOverlayTimer.h"

#include <vector>

#include "ui/core/Frame.h"

namespace UI {

PulseOverlayTimer::PulseOverlayTimer(Frame* frame, Window* parent, String name, unsigned int intervalMs,
                                     unsigned int step)
    : Window(frame, parent, std::move(name)), m_uStep(step) {
  setEnabled(false);
  setBounds(0, 0, 0, 0);
  if (m_pFrame && intervalMs > 0) m_uTimer = m_pFrame->addTimer(this, intervalMs, false);
}

PulseOverlayTimer::~PulseOverlayTimer() {
  if (m_pFrame && m_uTimer) m_pFrame->removeTimer(m_uTimer);
}

void PulseOverlayTimer::registerClient(PulseOverlayTimerClient* client, bool flag) {
  if (client) m_clients[client] = flag;
}

void PulseOverlayTimer::unregisterClient(PulseOverlayTimerClient* client) { m_clients.erase(client); }

bool PulseOverlayTimer::isRegistered(const PulseOverlayTimerClient* client) const {
  return m_clients.count(const_cast<PulseOverlayTimerClient*>(client)) != 0;
}

void PulseOverlayTimer::step() {
  m_uPhase = (m_uPhase + m_uStep) & 0xFF;
  std::vector<PulseOverlayTimerClient*> clients;
  for (const auto& entry : m_clients) clients.push_back(entry.first);
  for (PulseOverlayTimerClient* client : clients)
    if (m_clients.count(client)) client->onPulse(1, m_uPhase);
}

void PulseOverlayTimer::onTimer(unsigned timerId) {
  if (timerId == m_uTimer) step();
}

}  // namespace UI
