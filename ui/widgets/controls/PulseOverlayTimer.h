#pragma once

#include <vector>

#include "TsBase/Util/Signal.h"
#include "ui/core/Window.h"

namespace UI {

class PulseOverlayTimer;

// A widget that fades an overlay with a shared pulse. It follows the timer
// it is given: when the timer goes first, the client forgets it, and a
// client destroyed while registered leaves the timer's list.
class PulseOverlayTimerClient {
 public:
  PulseOverlayTimerClient() = default;
  PulseOverlayTimerClient(const PulseOverlayTimerClient&) = delete;
  PulseOverlayTimerClient& operator=(const PulseOverlayTimerClient&) = delete;
  virtual ~PulseOverlayTimerClient();

  // Phase 0 stopped, 1 hold on, 2 fade out, 3 hold off, 4 fade in; level 0..255.
  virtual void onPulseStep(unsigned phase, unsigned char level) = 0;

  PulseOverlayTimer* getPulseTimer() const { return m_pPulseTimer; }

 protected:
  // Leaves the previous timer's list; null forgets the timer.
  void watchPulseTimer(PulseOverlayTimer* timer);
  // The timer was destroyed; getPulseTimer answers null from now on.
  virtual void onPulseTimerGone() {}

 private:
  PulseOverlayTimer* m_pPulseTimer = nullptr;
  ScopedConnection m_timerGone;
};

// One shared pulse for every registered client, on a 2000 ms cycle of
// 500 ms phases: shown, fading out, hidden, fading in. A window only so
// that the frame's animator drives it; it draws nothing.
class PulseOverlayTimer : public Window {
 public:
  static constexpr unsigned kAnimationTag = 3214783;
  static constexpr unsigned kPhaseMs = 500;

  PulseOverlayTimer(Frame* frame, Window* parent, String name);
  ~PulseOverlayTimer() override;

  void addClient(PulseOverlayTimerClient* client, bool startHidden);
  void removeClient(PulseOverlayTimerClient* client);
  bool hasClient(const PulseOverlayTimerClient* client) const;
  size_t getClientCount() const { return m_clients.size(); }
  unsigned getClientState(const PulseOverlayTimerClient* client) const;
  unsigned char getClientLevel(const PulseOverlayTimerClient* client) const;
  bool isPulseEnabled() const { return m_bEnabled; }
  void setPulseEnabled(bool enabled);
  void notifyClients();
  void setPhase(unsigned phase);
  void onPhaseDone();
  unsigned getPhase() const { return m_uPhase; }
  unsigned char getLevel() const { return m_uLevel; }

  void draw(DrawContext&) override {}
  void onAnimationStep() override;

 private:
  struct Entry {
    PulseOverlayTimerClient* client;
    bool steady;
  };
  const Entry* find(const PulseOverlayTimerClient* client) const;
  void cancelAnimation();

  bool m_bEnabled = true;
  std::vector<Entry> m_clients;
  unsigned m_uPhase = 0;
  unsigned char m_uLevel = 0;
  unsigned m_uAnimation = 0;
  bool m_bCancelling = false;
};

}  // namespace UI
