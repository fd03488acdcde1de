#include "app-frame/Analytics.h"

#include <cmath>
#include <ctime>
#include <string>

#include "TsBase/Network/Http.h"
#include "TsBase/Util/SystemInfo.h"

namespace Analytics {

namespace {

const char* const kDefaultHost = "analytics.tessaly.com";
const int kPostTimeoutMs = 5000;
// Nested events sent below the top one.
const int kMaxNestedDepth = 2;

String Encode(const String& text) { return Network::UrlEncode(text, String("%20")); }

bool IsValid(const Event& event, int depth) {
  if (event.category.IsEmpty() || !event.active) return false;
  if (const float* value = std::get_if<float>(&event.detail)) {
    if (!std::isfinite(*value)) return false;
  }
  if (const std::shared_ptr<Event>* nested = std::get_if<std::shared_ptr<Event>>(&event.detail)) {
    if (!*nested) return false;
    // Levels that are not sent are not looked at (a cycle ends here too).
    if (depth < kMaxNestedDepth && !IsValid(**nested, depth + 1)) return false;
  }
  return true;
}

// Halves away from zero, then the value modulo 2^32.
uint32_t RoundedUnsigned(float value) {
  double wrapped = std::fmod(std::round(static_cast<double>(value)), 4294967296.0);
  if (wrapped < 0) wrapped += 4294967296.0;
  return static_cast<uint32_t>(wrapped);
}

void AppendEvent(std::string& out, const Event& event, int depth) {
  out += "&ec=" + Encode(event.category).StdString();
  out += "&ea=" + Encode(event.action).StdString();
  switch (event.detail.index()) {
    case 0: out += "&ev=" + std::to_string(std::get<uint32_t>(event.detail)); break;
    case 1: out += "&ev=" + std::to_string(std::get<int32_t>(event.detail)); break;
    case 2: out += "&ev=" + std::to_string(RoundedUnsigned(std::get<float>(event.detail))); break;
    case 3: out += "&el=" + Encode(std::get<String>(event.detail)).StdString(); break;
    case 4: out += std::get<bool>(event.detail) ? "&ev=1" : "&ev=0"; break;
    case 5:
      if (depth < kMaxNestedDepth) AppendEvent(out, *std::get<std::shared_ptr<Event>>(event.detail), depth + 1);
      break;
    default: break;
  }
}

bool IsPlainHost(const String& host) {
  if (host.IsEmpty()) return false;
  for (unsigned i = 0; i < host.Length(); ++i) {
    const unsigned char c = static_cast<unsigned char>(host[i]);
    if (c <= ' ' || c >= 0x7F || c == '/' || c == '?' || c == '#' || c == '@' || c == '\\') return false;
  }
  return true;
}

}  // namespace

HitDispatcher::HitDispatcher() = default;

HitDispatcher::HitDispatcher(const std::shared_ptr<Network::Http>& firstClient) {
  if (firstClient) pool_.push_back(firstClient);
}

HitDispatcher::~HitDispatcher() = default;

void HitDispatcher::SetSettings(const String& trackingId, const String& clientId, const String& userId,
                                const String& applicationName, const String& applicationVersion) {
  settings_[0] = trackingId;
  settings_[1] = clientId;
  settings_[2] = userId;
  settings_[3] = applicationName;
  settings_[4] = applicationVersion;
}

void HitDispatcher::SetClientId(const String& clientId) {
  settings_[1] = clientId;
  settings_[2] = clientId;
}

bool HitDispatcher::BuildPayload(const Event& event, String& payload) const {
  if (!IsValid(event, 0)) return false;
  for (const String& setting : settings_) {
    if (setting.IsEmpty()) return false;
  }
  if (event.hitType != Event::HitEvent && event.hitType != Event::HitScreenView) return false;

  static const char* const kKeys[5] = {"&tid=", "&cid=", "&uid=", "&an=", "&av="};
  std::string out = "v=1";
  for (int i = 0; i < 5; ++i) out += kKeys[i] + Encode(settings_[i]).StdString();
  if (event.hitType == Event::HitEvent) {
    out += "&t=event";
    AppendEvent(out, event, 0);
  } else {
    out += "&t=screenview";
    // The screen name is encoded like every other value, so that it cannot
    // add parameters of its own.
    if (const String* name = std::get_if<String>(&event.detail)) out += "&cd=" + Encode(*name).StdString();
  }
  payload = String(out).Replace(String(" "), String("%20"));
  return true;
}

bool HitDispatcher::Dispatch(const Event& event) {
  String payload;
  if (!BuildPayload(event, payload) || endpoint_.IsEmpty()) return false;
  std::shared_ptr<Network::Http> client;
  for (const std::shared_ptr<Network::Http>& candidate : pool_) {
    if (candidate->IsFinished()) {
      client = candidate;
      break;
    }
  }
  if (!client) {
    client = std::make_shared<Network::Http>();
    pool_.push_back(client);
  }
  try {
    client->StartPost(endpoint_, payload, kPostTimeoutMs);
  } catch (const Network::Exception::ConnectionError&) {
    return false;
  }
  return true;
}

AnalyticsManager::AnalyticsManager(const std::shared_ptr<AnalyticsDispatcher>& dispatcher)
    : dispatcher_(dispatcher) {}

void AnalyticsManager::SetEnabled(bool enabled) { enabled_ = enabled && (!gate_ || gate_()); }

void AnalyticsManager::SendEvent(const Event& event, bool immediate) {
  if (!enabled_) return;
  if (immediate) {
    if (dispatcher_) dispatcher_->Dispatch(event);
  } else {
    queue_.push_back(event);
  }
}

void AnalyticsManager::Flush() {
  if (!enabled_) return;
  for (const Event& event : queue_) {
    if (dispatcher_) dispatcher_->Dispatch(event);
  }
  queue_.clear();
}

String GetCollectEndpoint(const Util::ConfigFile& analyticsStore) {
  const String scheme = analyticsStore.GetString(String("AnalyticsScheme"), String("https")).ToLower();
  const String host = analyticsStore.GetString(String("AnalyticsHost"), String(kDefaultHost));
  if (!IsPlainHost(host)) return String();
  return (scheme == "http" ? String("http://") : String("https://")) + host + String("/collect");
}

String GetOrCreateClientId(Util::ConfigFile& analyticsStore) {
  const String stored = analyticsStore.GetString(String("GenteratedRandomID"), String());
  if (!stored.IsEmpty()) return stored;
  // A random (version 4) UUID from the system's random source: unpredictable,
  // and two installations started in the same second never share one.
  const String id = Util::UUIDToString(Util::UUID::Create()).ToLower();
  analyticsStore.SetString(String("GenteratedRandomID"), id);
  return id;
}

std::shared_ptr<AnalyticsManager> CreateAnalyticsManager(const String& applicationName,
                                                         const String& applicationVersion,
                                                         const String& trackingId,
                                                         Util::ConfigFile& analyticsStore, bool allowed) {
  const bool enabledByUser = analyticsStore.GetBool(String("EnableAnalytics"), false);
  const String clientId = enabledByUser ? GetOrCreateClientId(analyticsStore) : String();
  const String tracking =
      trackingId.IsEmpty() ? analyticsStore.GetString(String("TrackingID"), String()) : trackingId;

  auto dispatcher = std::make_shared<HitDispatcher>();
  dispatcher->SetSettings(tracking, clientId, clientId, applicationName, applicationVersion);
  dispatcher->SetEndpoint(GetCollectEndpoint(analyticsStore));

  auto manager = std::make_shared<AnalyticsManager>(dispatcher);
  const String domain = analyticsStore.GetDomain();
  std::weak_ptr<HitDispatcher> weakDispatcher = dispatcher;
  manager->SetEnableGate([domain, weakDispatcher] {
    Util::ConfigFile store(domain);
    if (!store.GetBool(String("EnableAnalytics"), false)) return false;
    const String id = GetOrCreateClientId(store);
    if (std::shared_ptr<HitDispatcher> d = weakDispatcher.lock()) d->SetClientId(id);
    return true;
  });

  if (allowed && enabledByUser) {
    manager->SetEnabled(true);

    String os = Util::GetOSVersionString();
    if (os.IsNull()) os = String("");
    if (analyticsStore.GetString(String("Usage/OS"), String("")) != os) {
      analyticsStore.SetString(String("Usage/OS"), os);
      manager->SendEvent(Event(String("OS"), os, os), true);
    }

    unsigned cores = Util::GetProcessorCount();
    if (cores < 1) cores = 1;
    if (analyticsStore.GetUInt(String("Usage/NumCpuCores"), 0u) != cores) {
      analyticsStore.SetUInt(String("Usage/NumCpuCores"), cores);
      const String count(std::to_string(cores));
      manager->SendEvent(Event(String("LogicalCores"), count, count), true);
    }
  }
  return manager;
}

bool SendDailyUseEvent(AnalyticsManager& manager, Util::ConfigFile& preferences, const String& action) {
  const uint32_t today = static_cast<uint32_t>(std::time(nullptr)) / 86400u;
  const int last = preferences.GetInt(String("AnalyticsDayLastOpened"), static_cast<int>(today) - 1);
  const int32_t days = static_cast<int32_t>(today - static_cast<uint32_t>(last));
  bool posted = false;
  if (days >= 1) {
    manager.SendEvent(Event(String("Use Frequency"), action, static_cast<uint32_t>(days)), true);
    posted = true;
  }
  preferences.SetInt(String("AnalyticsDayLastOpened"), static_cast<int>(today));
  return posted;
}

void ConnectAnalyticsCommands(Command::CommandManager& commands, const std::shared_ptr<AnalyticsManager>& manager,
                              const String& preferencesDomain, const Trackable* receiver) {
  std::weak_ptr<AnalyticsManager> weak = manager;
  Command::CommandManager::connectCommandImpl(
      commands.registerCommand(String("Post Event"), Command::CommandManager::CommandDescription{String("Post Event")}),
      receiver, [weak](const Command::CommandInvocation& invocation) {
        const auto* post = dynamic_cast<const Command::PostEventCommand*>(&invocation);
        std::shared_ptr<AnalyticsManager> target = weak.lock();
        if (!post || !target) return false;
        target->SendEvent(post->event, true);
        return true;
      });
  Command::CommandManager::connectCommandImpl(
      commands.registerCommand(String("Enable Analytics"),
                               Command::CommandManager::CommandDescription{String("Enable Analytics")}),
      receiver, [weak, preferencesDomain](const Command::CommandInvocation& invocation) {
        const auto* enable = dynamic_cast<const Command::EnableAnalyticsCommand*>(&invocation);
        std::shared_ptr<AnalyticsManager> target = weak.lock();
        if (!enable || !target) return false;
        if (enable->enabled) {
          Util::ConfigFile preferences(preferencesDomain);
          if (!preferences.GetBool(String("EnableAnalyticsFromCode"), true)) return true;
        }
        target->SetEnabled(enable->enabled);
        return true;
      });
}

}  // namespace Analytics
