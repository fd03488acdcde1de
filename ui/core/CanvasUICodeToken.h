#pragma once

#include <atomic>

namespace Atomic {
class CriticalSection;
}

namespace UI {

// The guard that every native callback takes before it runs UI code. Entries
// nest; only the outermost enter acquires and only the outermost leave
// releases.
class CanvasUICodeToken {
 public:
  CanvasUICodeToken() = default;
  CanvasUICodeToken(const CanvasUICodeToken&) = delete;
  CanvasUICodeToken& operator=(const CanvasUICodeToken&) = delete;
  virtual ~CanvasUICodeToken() = default;

  // The lock that acquire takes; null when the token takes none.
  virtual Atomic::CriticalSection* getLock() { return nullptr; }
  virtual void acquire() {}
  virtual void release() {}

  void enter() {
    if (m_nNesting.fetch_add(1) + 1 == 1) acquire();
  }
  void leave() {
    if (m_nNesting.fetch_sub(1) - 1 == 0) release();
  }
  int getNesting() const { return m_nNesting.load(); }

 private:
  std::atomic<int> m_nNesting{0};
};

// Enters a token for the lifetime of the scope; a null token is skipped.
class ScopedUICode {
 public:
  explicit ScopedUICode(CanvasUICodeToken* pToken) : m_pToken(pToken) {
    if (m_pToken) m_pToken->enter();
  }
  ~ScopedUICode() {
    if (m_pToken) m_pToken->leave();
  }
  ScopedUICode(const ScopedUICode&) = delete;
  ScopedUICode& operator=(const ScopedUICode&) = delete;

 private:
  CanvasUICodeToken* m_pToken;
};

}  // namespace UI
