#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/Trackable.h"
#include "app-frame/CommandManager.h"

namespace Network {
class Http;
}

// Usage analytics: events and screen views sent as form-encoded hits by
// HTTP POST to a collection endpoint, only after the user allowed it.
namespace Analytics {

struct Event {
  // By index: 0 unsigned, 1 signed, 2 float, 3 text, 4 bool, 5 nested event.
  using Detail = std::variant<uint32_t, int32_t, float, String, bool, std::shared_ptr<Event>>;
  enum HitType : int32_t { HitEvent = 0, HitScreenView = 1 };

  Event() = default;
  Event(const String& category, const String& action, const Detail& detail = Detail(), int32_t hitType = HitEvent)
      : category(category), action(action), detail(detail), hitType(hitType) {}

  String category;
  String action;
  Detail detail;
  int32_t hitType = HitEvent;
  bool active = true;  // an inactive event is never sent
};

class AnalyticsDispatcher {
 public:
  virtual bool Dispatch(const Event& event) = 0;
  virtual ~AnalyticsDispatcher() = default;
};

// Turns events into hits and posts each through a pool of HTTP clients.
class HitDispatcher : public AnalyticsDispatcher {
 public:
  HitDispatcher();
  // The client becomes the pool's first one.
  explicit HitDispatcher(const std::shared_ptr<Network::Http>& firstClient);
  ~HitDispatcher() override;

  void SetSettings(const String& trackingId, const String& clientId, const String& userId,
                   const String& applicationName, const String& applicationVersion);
  void SetClientId(const String& clientId);
  // The full URL hits are posted to.
  void SetEndpoint(const String& url) { endpoint_ = url; }
  const String& GetEndpoint() const { return endpoint_; }

  // False, with nothing sent, for an invalid event, missing settings, an
  // unknown hit type or a pool client that refused the post; true once the
  // post has started.
  bool Dispatch(const Event& event) override;
  // The hit text of an event; false for the cases Dispatch refuses before
  // sending.
  bool BuildPayload(const Event& event, String& payload) const;

  const std::vector<std::shared_ptr<Network::Http>>& GetPool() const { return pool_; }

 private:
  String settings_[5];
  String endpoint_;
  std::vector<std::shared_ptr<Network::Http>> pool_;
};

// Gates, queues and forwards events; disabled until switched on.
class AnalyticsManager {
 public:
  explicit AnalyticsManager(const std::shared_ptr<AnalyticsDispatcher>& dispatcher);

  // Switching on asks the gate first when there is one; a refusal keeps
  // the manager off.
  void SetEnabled(bool enabled);
  bool IsEnabled() const { return enabled_; }
  // Dropped while disabled; immediate events are dispatched at once, the
  // others wait in the queue for Flush.
  void SendEvent(const Event& event, bool immediate);
  // Dispatches and empties the queue; does nothing while disabled.
  void Flush();

  void SetEnableGate(std::function<bool()> gate) { gate_ = std::move(gate); }
  const std::shared_ptr<AnalyticsDispatcher>& GetDispatcher() const { return dispatcher_; }
  size_t GetQueuedCount() const { return queue_.size(); }

 private:
  std::shared_ptr<AnalyticsDispatcher> dispatcher_;
  std::vector<Event> queue_;
  bool enabled_ = false;
  std::function<bool()> gate_;
};

// Keys of the analytics store besides the consent and usage keys.
// "AnalyticsHost": the collection host (with an optional ":port"),
// "AnalyticsScheme": "https" (the default) or "http", "TrackingID": the
// tracking identifier when the creator passes none.
String GetCollectEndpoint(const Util::ConfigFile& analyticsStore);

// The stored client identifier, made on first use as a random UUID in lower
// case ("xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx") and stored.
String GetOrCreateClientId(Util::ConfigFile& analyticsStore);

// A manager around a hit dispatcher for the application's identity. It is
// switched on only when allowed and the store's "EnableAnalytics" is true;
// it then reports a changed operating system or processor count. Without
// that consent no client identifier is made or stored and nothing is sent;
// a later SetEnabled(true) succeeds only once the store holds the consent.
std::shared_ptr<AnalyticsManager> CreateAnalyticsManager(const String& applicationName,
                                                         const String& applicationVersion,
                                                         const String& trackingId,
                                                         Util::ConfigFile& analyticsStore, bool allowed);

// Sends "Use Frequency" with the days since the last call when at least one
// day passed (true then) and stores today's day number in every case.
bool SendDailyUseEvent(AnalyticsManager& manager, Util::ConfigFile& preferences, const String& action);

// Connects the commands "Post Event" (an event for immediate sending) and
// "Enable Analytics" (switching on also needs "EnableAnalyticsFromCode",
// default true, in the preferences domain given) to the manager.
void ConnectAnalyticsCommands(Command::CommandManager& commands, const std::shared_ptr<AnalyticsManager>& manager,
                              const String& preferencesDomain, const Trackable* receiver);

}  // namespace Analytics

namespace Command {

class PostEventCommand : public CommandInvocation {
 public:
  explicit PostEventCommand(const Analytics::Event& event) : CommandInvocation(String("Post Event")), event(event) {}
  Analytics::Event event;
};

class EnableAnalyticsCommand : public CommandInvocation {
 public:
  explicit EnableAnalyticsCommand(bool enabled) : CommandInvocation(String("Enable Analytics")), enabled(enabled) {}
  bool enabled;
};

}  // namespace Command
