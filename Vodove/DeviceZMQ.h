#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Vodove/DriverBridge.h"

namespace zmq {
class context_t;
class socket_t;
}  // namespace zmq

namespace Vodove {
namespace DriverBridge {
namespace ZMQ {

const uint16_t DefaultDataPort = 26264;
const char* const ControlEndpoint = "inproc://DeviceZMQControl";
const int32_t BlockFrames = 2048;
const int MaxSinkChannels = 24;
// Audio requests for more blocks get the empty reply.
const uint32_t MaxBlocksPerRequest = 64;
// The largest message the data socket accepts from a peer.
const int64_t MaxMessageBytes = 64 * 1024;

// The server of the socket device: a sink connects to the data socket
// (ROUTER), announces itself and pulls blocks of audio that the engine's
// callback produces on the spot. The device reaches it through the control
// socket (REP) only. Runs on one thread.
class ZMQAudioSource {
 public:
  typedef Device::Callback Callback;

  ZMQAudioSource(std::shared_ptr<zmq::context_t> context, const String& dataEndpoint,
                 const String& controlEndpoint, int32_t blockFrames);
  virtual ~ZMQAudioSource();
  ZMQAudioSource(const ZMQAudioSource&) = delete;
  ZMQAudioSource& operator=(const ZMQAudioSource&) = delete;

  // Seconds of silence after which another sink may take over.
  virtual double GetTimeout() const { return 2.0; }

  // Serves both sockets until "SOURCECONTROL_DIE".
  void Run();

  // Where the data socket is bound (the port filled in when it was 0).
  const String& GetDataEndpoint() const;
  // Requests not answered because their payload did not decode.
  uint64_t GetDroppedRequestCount() const { return dropped_.load(); }

 private:
  void HandleData();
  void HandleControl();
  bool HandleConnect(const std::string& identity, const std::string& payload, bool hasPayload);
  bool HandleAudio(const std::string& identity, const std::string& payload, bool hasPayload);
  bool SendReply(const std::string& identity, const char* command, const std::string* payload);

  std::shared_ptr<zmq::context_t> context_;
  String dataEndpoint_;
  int32_t blockFrames_;
  float sinkSampleRate_ = 0;
  int32_t sinkChannels_ = 0;
  std::string sinkName_;
  std::string sinkIdentity_;
  double lastActivity_ = 0;
  Callback callback_ = nullptr;
  void* callbackContext_ = nullptr;
  bool die_ = false;
  bool running_ = false;
  std::unique_ptr<zmq::socket_t> dataSocket_;
  std::unique_ptr<zmq::socket_t> controlSocket_;
  std::vector<float> scratch_;  // one block per sink channel, rendered before sending
  std::atomic<uint64_t> dropped_;
};

// MessagePack encodings of the replies' one-element arrays.
std::string PackUnsignedArray(uint32_t value);
std::string PackStringArray(const std::string& text);

// The socket device: outputs only, 2048 frames per block, paced by the
// sink's requests. Its server thread runs the engine's callback.
class DeviceZMQ : public Device {
 public:
  // Port 0 binds a free port (see GetDataEndpoint after StartServer).
  explicit DeviceZMQ(uint16_t dataPort = DefaultDataPort);
  ~DeviceZMQ() override;

  static DeviceInfo MakeDeviceInfo();

  // Uses this messaging context instead of a new one (before StartServer).
  void SetContext(std::shared_ptr<zmq::context_t> context);
  // Binds the sockets and starts the server; raises zmq::error_t when a
  // socket cannot be made (the port in use).
  void StartServer();
  const String& GetDataEndpoint() const { return dataEndpoint_; }

  DeviceState GetState() override;
  void Poll() override;
  int32_t Open(Callback callback, void* context, float sampleRate, checked_value<float> fallbackRate1,
               checked_value<float> fallbackRate2, const std::vector<uint32_t>& inputChannels,
               const std::vector<uint32_t>& outputChannels, checked_value<unsigned> bufferSize,
               checked_value<unsigned> secondSetting, checked_value<unsigned> secondSettingAgain,
               String& errorText) override;
  float GetSampleRate() override { return sampleRate_.value_or(0.0f); }
  uint32_t GetBufferSize() override { return uint32_t(BlockFrames); }
  uint32_t GetDefaultInputChannelCount() override { return 0; }
  uint32_t GetDefaultOutputChannelCount() override { return 2; }
  std::vector<uint32_t> GetInputChannels() override { return {}; }
  std::vector<uint32_t> GetOutputChannels() override { return outputList_; }
  uint32_t GetInputChannelCount() override { return 0; }
  String GetInputChannelName(uint32_t) override { return String(); }
  uint32_t GetOutputChannelCount() override;
  String GetOutputChannelName(uint32_t index) override;
  uint32_t GetMaxBufferSize() override { return kMaxBufferSize; }
  uint32_t GetSecondBufferSetting() override { return 2; }
  std::vector<uint32_t> GetDefaultInputChannels() override { return {}; }
  std::vector<uint32_t> GetDefaultOutputChannels() override;
  checked_value<float> GetReportedSampleRate() override { return reportedSampleRate_; }
  checked_value<float> GetDeviceSampleRate() override { return checked_value<float>(); }
  uint32_t Start() override;
  void RequestStop() override;
  bool IsStopping() override { return state_ == DeviceState::Stopping; }
  void Stop() override;
  void Close() override;
  void Reserved() override {}

 private:
  void QuerySampleRate();
  void CollectStopReply(bool wait);
  bool Exchange(const char* request, std::string* reply);
  void SendText(const char* text, bool more);

  checked_value<float> sampleRate_;
  checked_value<float> reportedSampleRate_;
  std::vector<uint32_t> outputList_;
  DeviceState state_ = DeviceState::Closed;
  std::shared_ptr<zmq::context_t> context_;
  std::unique_ptr<zmq::socket_t> controlSocket_;
  std::unique_ptr<ZMQAudioSource> source_;
  std::thread serverThread_;
  String dataEndpoint_;
};

}  // namespace ZMQ
}  // namespace DriverBridge
}  // namespace Vodove
