/*
 * Runs one pulse that several overlays share, so that they fade in step. The first client to
 * register starts the cycle and the last to leave stops it; in between, a finished animation calls
 * onPhaseDone, which moves setPhase on to the next phase. Animation steps and phase changes both
 * end in notifyClients, which hands each registered client its own view of the phase and level.
 * Client and timer hold raw pointers to each other, so the destruction of either has to clear the
 * other's.
 */
#include "ui/widgets/controls/PulseOverlayTimer.h"

#include <algorithm>

#include "ui/core/Frame.h"
#include "ui/core/WindowAnimator.h"

namespace UI {

// ---- Client -----------------------------------------------------------------------------

PulseOverlayTimerClient::~PulseOverlayTimerClient() {
  if (m_pPulseTimer) m_pPulseTimer->removeClient(this);
}

// Only follows the timer; joining its list takes a separate addClient call.
void PulseOverlayTimerClient::watchPulseTimer(PulseOverlayTimer* timer) {
  if (timer == m_pPulseTimer) return;
  if (m_pPulseTimer) m_pPulseTimer->removeClient(this);
  // Dropped before the pointer changes, or the old timer's destruction would later clear the
  // pointer to the new one.
  m_timerGone.disconnect();
  m_pPulseTimer = timer;
  if (timer)
    m_timerGone = timer->getDestroyingSignal().connect([this]() {
      m_pPulseTimer = nullptr;
      onPulseTimerGone();
    });
}

// ---- Timer ------------------------------------------------------------------------------

PulseOverlayTimer::PulseOverlayTimer(Frame* frame, Window* parent, String name) : Window(frame, parent, std::move(name)) {
  setEnabled(false);
  setDynamicLayout(LayoutCodeMadeNoGeometry);
}

PulseOverlayTimer::~PulseOverlayTimer() {
  // The window base takes the running animation out of the animator without
  // its completion; the clients learn from the destroying signal.
  m_clients.clear();
}

const PulseOverlayTimer::Entry* PulseOverlayTimer::find(const PulseOverlayTimerClient* client) const {
  for (const Entry& e : m_clients)
    if (e.client == client) return &e;
  return nullptr;
}

bool PulseOverlayTimer::hasClient(const PulseOverlayTimerClient* client) const { return find(client) != nullptr; }

void PulseOverlayTimer::addClient(PulseOverlayTimerClient* client, bool startHidden) {
  if (!client || find(client)) return;
  // A client that joins a running pulse in phases 2 to 4 is marked steady and is told phase 1 at
  // level 255, so it does not appear half faded.
  const bool steady = !m_clients.empty() && m_uPhase >= 2 && m_uPhase <= 4;
  m_clients.push_back(Entry{client, steady});
  if (m_clients.size() == 1) setPhase(startHidden ? 3 : 1);
}

void PulseOverlayTimer::removeClient(PulseOverlayTimerClient* client) {
  auto it = std::find_if(m_clients.begin(), m_clients.end(), [client](const Entry& e) { return e.client == client; });
  if (it == m_clients.end()) return;
  m_clients.erase(it);
  if (m_clients.empty()) setPhase(0);
}

void PulseOverlayTimer::cancelAnimation() {
  const unsigned id = m_uAnimation;
  m_uAnimation = 0;
  WindowAnimator* animator = m_pFrame ? m_pFrame->getAnimator() : nullptr;
  // The cancel runs the completion, which must not start the next phase.
  m_bCancelling = true;
  if (id && animator) animator->cancel(id, true);
  m_bCancelling = false;
}

unsigned PulseOverlayTimer::getClientState(const PulseOverlayTimerClient* client) const {
  if (m_uPhase == 0) return 0;
  // The phases keep running while pulsing is off; only what clients are told changes, to phase 3
  // at level 0.
  if (!m_bEnabled) return 3;
  const Entry* e = find(client);
  if (e && e->steady) return 1;
  return m_uPhase;
}

unsigned char PulseOverlayTimer::getClientLevel(const PulseOverlayTimerClient* client) const {
  if (m_uPhase == 0) return 0;
  // Pulsing off shows the overlay hidden, as the notifications say.
  if (!m_bEnabled) return 0;
  const Entry* e = find(client);
  if (e && e->steady) return 255;
  return m_uLevel;
}

void PulseOverlayTimer::setPulseEnabled(bool enabled) {
  if (enabled == m_bEnabled) return;
  m_bEnabled = enabled;
  notifyClients();
}

void PulseOverlayTimer::notifyClients() {
  // A client may leave (or make others leave) while it is told.
  const std::vector<Entry> clients = m_clients;
  for (const Entry& e : clients)
    if (find(e.client)) e.client->onPulseStep(getClientState(e.client), getClientLevel(e.client));
}

void PulseOverlayTimer::setPhase(unsigned phase) {
  if (phase == m_uPhase || phase > 4) return;
  cancelAnimation();
  m_uPhase = phase;
  if (phase == 0) {
    m_uLevel = 0;
  } else {
    // Phase 2 runs from 255 to 0 and phase 4 from 0 to 255; phases 1 and 3 animate between equal
    // values, so there the animation serves as a plain 500 ms timer.
    const bool startsShown = phase == 1 || phase == 2;
    const bool endsShown = phase == 1 || phase == 4;
    m_uLevel = startsShown ? 255 : 0;
    WindowAnimator* animator = m_pFrame ? m_pFrame->getAnimator() : nullptr;
    if (animator) {
      m_uAnimation = 0;
      const unsigned id = animator->animateValue(
          WindowAnimator::Tag(kAnimationTag), this, kPhaseMs, WindowAnimator::After(), [this]() { onPhaseDone(); },
          startsShown ? 255.0f : 0.0f, endsShown ? 255.0f : 0.0f, true);
      // A phase that ended at once has already moved on and stored its own id.
      if (m_uPhase == phase) m_uAnimation = id;
    }
  }
  notifyClients();
}

void PulseOverlayTimer::onPhaseDone() {
  if (m_bCancelling) return;
  // The id belongs to a finished animation; clearing it keeps cancelAnimation in setPhase from
  // cancelling it.
  m_uAnimation = 0;
  if (m_uPhase == 0) return;
  setPhase(m_uPhase == 4 ? 1 : m_uPhase + 1);
}

void PulseOverlayTimer::onAnimationStep() {
  const float v = getAnimationValue();
  // Rounds to the nearest integer, so 127.5 becomes 128, where the cast alone would cut it to 127.
  const float rounded = v < 0 ? v - 0.5f : v + 0.5f;
  m_uLevel = static_cast<unsigned char>(static_cast<int>(rounded));
  notifyClients();
}

}  // namespace UI
