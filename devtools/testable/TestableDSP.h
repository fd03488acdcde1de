#pragma once

// The interface of a processing object made by an outside test bundle. The
// virtual operations form a binary contract with the bundle: their order is
// fixed and no operation may be added in front of another.

#include <cstdint>

class TestableDSPRandomAccessHost;
class TestableDSPRegion;

class TestableDSP {
 public:
  // Written through the status pointers; callers may pass null. 0 is success.
  typedef int32_t StatusCode;
  enum : StatusCode { kStatusOK = 0, kStatusBadIndex = 1, kStatusBadType = 2, kStatusBadValue = 3 };

  enum ParameterType : unsigned { kParameterBool = 0, kParameterFloat = 1, kParameterUInt = 2, kParameterString = 3 };

  virtual unsigned GetDSPNameLength() = 0;
  // Writes exactly `length` bytes, no terminating zero.
  virtual void GetDSPName(char* name, unsigned length) = 0;
  virtual unsigned GetNumParameters() = 0;
  virtual unsigned GetVersion() = 0;

  virtual unsigned GetParameterType(unsigned index, StatusCode* status) = 0;
  // Size of the name buffer including the terminating zero.
  virtual unsigned GetParameterNameLength(unsigned index, StatusCode* status) = 0;
  virtual void GetParameterName(unsigned index, char* name, unsigned size, StatusCode* status) = 0;

  virtual bool GetBoolParameter(unsigned index, StatusCode* status) = 0;
  virtual bool GetBoolParameterDefault(unsigned index, StatusCode* status) = 0;
  virtual bool SetBoolParameter(unsigned index, bool value, StatusCode* status) = 0;

  virtual float GetFloatParameter(unsigned index, StatusCode* status) = 0;
  virtual float GetFloatParameterDefault(unsigned index, StatusCode* status) = 0;
  virtual float GetFloatParameterMin(unsigned index, StatusCode* status) = 0;
  virtual float GetFloatParameterMax(unsigned index, StatusCode* status) = 0;
  virtual bool SetFloatParameter(unsigned index, float value, StatusCode* status) = 0;

  virtual unsigned GetUIntParameter(unsigned index, StatusCode* status) = 0;
  virtual unsigned GetUIntParameterDefault(unsigned index, StatusCode* status) = 0;
  virtual unsigned GetUIntParameterMin(unsigned index, StatusCode* status) = 0;
  virtual unsigned GetUIntParameterMax(unsigned index, StatusCode* status) = 0;
  virtual bool SetUIntParameter(unsigned index, unsigned value, StatusCode* status) = 0;
  // Size of the value's name buffer including the terminating zero.
  virtual unsigned GetUIntValueNameLength(unsigned index, unsigned value, StatusCode* status) = 0;
  virtual bool GetUIntValueName(unsigned index, unsigned value, char* name, unsigned size, StatusCode* status) = 0;

  // String parameters are byte buffers; a buffer of size 0 is passed as null.
  virtual unsigned GetStringParameterLength(unsigned index, StatusCode* status) = 0;
  virtual void GetStringParameter(unsigned index, char* bytes, unsigned size, StatusCode* status) = 0;
  virtual unsigned GetStringParameterDefaultLength(unsigned index, StatusCode* status) = 0;
  virtual void GetStringParameterDefault(unsigned index, char* bytes, unsigned size, StatusCode* status) = 0;
  virtual bool SetStringParameter(unsigned index, const char* bytes, unsigned size, StatusCode* status) = 0;

  virtual unsigned GetLatency() = 0;
  virtual void Reset(StatusCode* status) = 0;
  // In place, one buffer per channel.
  virtual void Process(unsigned frames, float** channels, StatusCode* status) = 0;
  // Optional interfaces by name and version; null when not offered. The
  // status argument is always null.
  virtual void* GetInterface(const char* name, unsigned version, StatusCode* status) = 0;

 protected:
  // Objects are freed by the bundle's destroy function.
  ~TestableDSP() = default;
};

// The host side of offline rendering, handed to TestableDSPRandomAccess.
class TestableDSPRandomAccessHost {
 public:
  virtual int64_t GetSourceLength() = 0;
  virtual int64_t GetLength() = 0;
  virtual bool IsChannelMasked(unsigned channel) = 0;
  virtual void Unused() = 0;
  virtual void SetOutputSampleRate(float rate) = 0;
  virtual void SetOutputFormat(unsigned bits, bool isFloat) = 0;
  virtual bool ReadSource(int64_t start, unsigned count, float** channels) = 0;
  virtual bool ReadOutput(int64_t start, unsigned count, float** channels) = 0;
  virtual bool Overwrite(int64_t start, unsigned count, float** channels) = 0;
  virtual bool Insert(int64_t start, unsigned count, float** channels) = 0;
  virtual bool Remove(int64_t start, unsigned count) = 0;
  virtual unsigned GetNumChannels() = 0;

 protected:
  virtual ~TestableDSPRandomAccessHost() = default;
};

// The selection of an offline render.
class TestableDSPRegion {
 public:
  virtual unsigned GetRegionVersion() = 0;  // 1
  // False, nothing written, when the end lies before the start.
  virtual bool GetTimeSpan(uint64_t* start, uint64_t* end) = 0;
  virtual bool GetFrequencySpan(float* low, float* high) = 0;
  virtual float GetValue() = 0;
  virtual unsigned GetNumGroups() = 0;
  virtual bool GetGroupIdentifier(unsigned group, unsigned* identifier) = 0;
  virtual bool GetGroupMemberCount(unsigned group, unsigned* count) = 0;
  virtual bool GetGroupMember(unsigned group, unsigned member, unsigned* value) = 0;
  virtual unsigned GetNumShapes() = 0;
  virtual bool GetShapePointCount(unsigned shape, unsigned* count) = 0;
  // Two doubles per point; false when `capacity` points do not hold them all.
  virtual bool GetShapePoints(unsigned shape, unsigned capacity, double* points) = 0;

 protected:
  virtual ~TestableDSPRegion() = default;
};

// Asked for as "TestableDSPRandomAccess", version 2.
class TestableDSPRandomAccess {
 public:
  virtual unsigned GetInterfaceVersion() = 0;
  // Renders the host's selection offline; true on success.
  virtual bool Process(TestableDSPRandomAccessHost* host) = 0;

 protected:
  ~TestableDSPRandomAccess() = default;
};

// Asked for as "TestableDSPSelectionInfo", version 1; told the selection just
// before rendering. The region lives only for the call.
class TestableDSPSelectionInfo {
 public:
  virtual unsigned GetInterfaceVersion() = 0;
  virtual void SetSelection(TestableDSPRegion* region) = 0;

 protected:
  ~TestableDSPSelectionInfo() = default;
};

namespace TestableDSPBundle {

constexpr const char* kRandomAccessInterface = "TestableDSPRandomAccess";
constexpr unsigned kRandomAccessVersion = 2;
constexpr const char* kSelectionInfoInterface = "TestableDSPSelectionInfo";
constexpr unsigned kSelectionInfoVersion = 1;

// The bundle's functions, bound by these names.
constexpr const char* kGetFactoryVersionName = "TestableDSP_GetTestableDSPFactoryVersion";
constexpr const char* kCreateName = "TestableDSP_Create";
constexpr const char* kDestroyName = "TestableDSP_Destroy";
constexpr unsigned kFactoryVersion = 1;

typedef unsigned (*GetFactoryVersionFunction)();
typedef TestableDSP* (*CreateFunction)(unsigned index, unsigned argc, const char** argv);
typedef void (*DestroyFunction)(TestableDSP* object);

}  // namespace TestableDSPBundle
