/*
 * Carries numbered operations between a host wrapper and a plug-in instance, in both directions.
 * Inbound, the dispatcher checks the magic, the operation number, the block and the thread slot,
 * takes the section that belongs to the slot, and then casts the untyped block and calls the
 * matching method of the instance. Outbound, CallHost sends an operation through a functor that
 * brackets the host callback with the instance's WillCallHost and DidCallHost. Operations 0 and 1
 * need no instance: they describe and create a plug-in through the factory lookup, and operation 7
 * ends the instance's life. Results travel back inside the request blocks, while the return value
 * is a status code.
 */
#include "PluginCore/PluginCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "TsBase/Util/CheckedMath.h"

namespace {

// Calls into the wrapper with the instance's hooks around them.
class HookCallWrapper {
 public:
  // Only stores the instance pointer. PluginCore passes `this` from its own initializer list, when
  // a virtual hook could not yet reach the derived class, so nothing may be called on it here.
  HookCallWrapper(HostCallback callback, uint64_t context, PluginCore* instance)
      : callback_(callback), context_(context), instance_(instance) {}

  int32_t operator()(uint32_t operation, uint32_t slot, void* block) const {
    // A missing callback is refused before the first hook runs, which keeps WillCallHost and
    // DidCallHost paired.
    if (!callback_) return kPluginRefused;
    instance_->WillCallHost();
    int32_t status;
    try {
      status = callback_(kPluginInterfaceMagic, operation, slot, context_, block);
    } catch (...) {
      // The second hook has to run on the throwing path too, or the instance would go on as if it
      // were still inside the host call. The exception itself goes on to the caller.
      instance_->DidCallHost();
      throw;
    }
    instance_->DidCallHost();
    return status;
  }

 private:
  HostCallback callback_;
  uint64_t context_;
  PluginCore* instance_;
};

// Copies at most width - 1 bytes and ends them with a zero: with a width of 8, a text of 10 bytes
// keeps its first 7 and field[7] becomes 0. The width must be at least 1, because 0 - 1 wraps
// round to a huge size. Bytes behind the terminator keep their old content.
void CopyText(char* field, size_t width, const String& text) {
  const size_t n = std::min<size_t>(text.Length(), width - 1);
  std::memcpy(field, text.CStr(), n);
  field[n] = 0;
}

uint32_t Flag(bool b) { return b ? 1u : 0u; }

}  // namespace

// Two separate sections let UI work and audio processing run side by side; an operation takes just
// the one of its slot. The name ends up in the section names, such as "PluginCore UI CritSec".
ThreadController::ThreadController(const String& name)
    : processing_(std::make_shared<Atomic::CriticalSection>(String("%1 Processing CritSec").Arg(name))),
      ui_(std::make_shared<Atomic::CriticalSection>(String("%1 UI CritSec").Arg(name))) {}

ThreadController::~ThreadController() = default;

// Any slot number other than kPluginUISlot maps to the processing section. That matters for
// operations 24 to 27, whose rule accepts arbitrary slots.
Atomic::CriticalSection* ThreadController::GetSection(uint32_t slot) const {
  return slot == kPluginUISlot ? ui_.get() : processing_.get();
}

String GetHostFormatName(uint32_t format) {
  // The position in the table is the format number, so 11 gives "VST3" and 12 gives "?". The bound
  // below has to grow together with the table.
  static const char* const kNames[] = {"SA",     "DX",     "VST",    "DPM-RT", "DPM-AS", "TDM",
                                       "AAX-RT", "AAX-AS", "AAX-TI", "AU",     "MAS",    "VST3"};
  return format < 12 ? String(kNames[format]) : String("?");
}

// Returns the position in kCodes, ignoring case: "DE" gives 2. The whole code has to match, so
// "de-DE" gives 7, the answer for an unknown language. ParseLanguageOption tests for that 7, so a
// longer table means changing both functions.
unsigned GetLanguageIndex(const String& code) {
  static const char* const kCodes[] = {"en", "ja", "de", "fr", "it", "es", "ko"};
  const String lower = code.ToLower();
  for (unsigned i = 0; i < 7; ++i)
    if (lower == kCodes[i]) return i;
  return 7;
}

checked_value<unsigned> ParseLanguageOption(const char* optionsText) {
  char text[1024];
  // Reads the full 1024 bytes however short the text is, so the argument must point to a buffer of
  // at least that size. The last byte is then forced to zero to bound the string.
  std::memcpy(text, optionsText, sizeof text);
  text[sizeof text - 1] = 0;
  const std::vector<String> pieces = String(text).Split('|');
  for (const String& piece : pieces) {
    // The first piece with the prefix decides, and an unknown code there ends the search with an
    // unset result. For "X|Lang:fr", the second piece matches, Mid(5) leaves "fr" and the result
    // is 3.
    if (!piece.StartsWith(String("Lang:"), true)) continue;
    const unsigned index = GetLanguageIndex(piece.Mid(5));
    if (index == 7) return checked_value<unsigned>();
    return checked_value<unsigned>(index);
  }
  return checked_value<unsigned>();
}

// Clamps both sizes in place; a limit that is not set leaves its side open. The maximum is applied
// last and so wins over a larger minimum: a value of 700 with a minimum of 800 and a maximum of
// 600 becomes 600.
void ConstrainEditorSize(const PluginDefinition& definition, int32_t& width, int32_t& height) {
  auto constrain = [](float value, checked_value<uint32_t> lo, checked_value<uint32_t> hi) {
    const float lower = lo.valid() ? std::max(float(lo.get()), value) : value;
    return hi.valid() ? std::min(float(hi.get()), lower) : lower;
  };
  width = int32_t(constrain(float(width), definition.GetMinEditorWidth(), definition.GetMaxEditorWidth()));
  height = int32_t(constrain(float(height), definition.GetMinEditorHeight(), definition.GetMaxEditorHeight()));
}

PluginCore::PluginCore(HostCallback hostCallback, uint64_t hostContext, const String& resourceFolder,
                       const PluginLaunchOptions& options, const PluginDefinition& definition)
    : options_(options),
      definition_(definition),
      hostCall_(HookCallWrapper(hostCallback, hostContext, this)),
      hostContext_(hostContext),
      resourceFolder_(resourceFolder),
      hostFormat_(options.hostFormat),
      threadController_(new ThreadController(String("PluginCore"))) {
  // Terminates the instance's own copy, so that later readers of options_.text can treat it as a C
  // string.
  options_.text[sizeof options_.text - 1] = 0;
  language_ = ParseLanguageOption(options_.text);
}

PluginCore::~PluginCore() = default;

int32_t PluginCore::CallHost(uint32_t operation, uint32_t slot, void* block) { return hostCall_(operation, slot, block); }

// Asks the host only while the stored name is empty. A host that refuses, or answers with an empty
// name, is therefore asked again on the next call. One successful answer serves both the name and
// the version.
String PluginCore::GetHostName() {
  if (hostName_.IsEmpty()) {
    HostApplicationInfo info{};
    if (CallHost(kHostApplicationInfo, kPluginUISlot, &info) == kPluginDone) {
      hostName_ = info.name ? String(info.name, info.nameLength) : String();
      // A version of exactly 0 counts as not reported and leaves hostVersion_ as it was.
      if (info.version != 0.0f || std::isnan(info.version)) hostVersion_ = checked_value<float>(info.version);
    }
  }
  return hostName_;
}

// Works like GetHostName but retries while the version is unset, so a host that reports 0 is asked
// on each call. A successful answer also replaces the stored name, with an empty one when the host
// gives none.
checked_value<float> PluginCore::GetHostVersion() {
  if (!hostVersion_.valid()) {
    HostApplicationInfo info{};
    if (CallHost(kHostApplicationInfo, kPluginUISlot, &info) == kPluginDone) {
      hostName_ = info.name ? String(info.name, info.nameLength) : String();
      if (info.version != 0.0f || std::isnan(info.version)) hostVersion_ = checked_value<float>(info.version);
    }
  }
  return hostVersion_;
}

// Default answers to the numbered host options; a number without a case answers 0.
uint32_t PluginDefinition::GetHostOption(unsigned option) const {
  switch (option) {
    case 1:
    case 8:
    case 9:
    case 10:
    case 23:
    case 27:
      return 1;
    case 24:
      return 0xFFFFFFFFu;
    case 33:
      // Option 33 has no value of its own and repeats option 28, which takes the default of 0 in
      // this switch.
      return GetHostOption(28);
    default:
      return 0;
  }
}

// Tells on/off options from those whose full number matters. FillDescriptor reduces the former to
// 0 or 1, so an option that carries a real value has to be listed here, or the value is lost.
// Option 24 with its 0xFFFFFFFF would arrive as 1.
bool PluginDefinition::IsHostOptionFlag(unsigned option) {
  switch (option) {
    case 5:
    case 6:
    case 7:
    case 24:
    case 26:
    case 34:
      return false;
    default:
      return true;
  }
}

void PluginDefinition::FillDescriptor(PluginDescriptor& d) const {
  auto option = [this](unsigned n) {
    const uint32_t v = GetHostOption(n);
    return IsHostOptionFlag(n) ? Flag(v != 0) : v;
  };
  // The widths come from sizeof on the descriptor's own fields, which is right only as long as
  // these are char arrays; a pointer member would yield the size of a pointer.
  CopyText(d.vendorName, sizeof d.vendorName, GetVendorName());
  CopyText(d.vendorFullName, sizeof d.vendorFullName, GetVendorFullName());
  CopyText(d.bundleIDPrefix, sizeof d.bundleIDPrefix, GetBundleIDPrefix());
  CopyText(d.shortName, sizeof d.shortName, GetShortName());
  CopyText(d.productName, sizeof d.productName, GetProductName());
  CopyText(d.fullName, sizeof d.fullName, GetFullName());
  CopyText(d.versionText, sizeof d.versionText, GetVersionString());
  d.versionNumber = GetVersionNumber();
  d.buildNumber = GetBuildNumber();
  d.numericID = GetNumericID();
  d.stateVersion = GetStateVersion();
  d.hostOption1 = option(1);
  // The first element belongs to the first number in the field's name: index 0 here is option 2
  // and index 2 is option 4. The two arrays below follow the same scheme.
  for (unsigned i = 0; i < 3; ++i) d.hostOption2to4[i] = option(2 + i);
  d.hostOption5 = option(5);
  d.hostOption7 = option(7);
  d.hostOption6 = option(6);
  for (unsigned i = 0; i < 3; ++i) d.hostOption8to10[i] = option(8 + i);
  for (unsigned i = 0; i < 10; ++i) d.hostOption11to20[i] = option(11 + i);
  d.hostOption21 = option(21);
  d.hostOption22 = option(22);
  d.reserved = 0;
  d.editorWidth = GetEditorWidth();
  d.editorHeight = GetEditorHeight();
  CopyText(d.helpFilePath, sizeof d.helpFilePath, GetHelpFilePath());
  d.hostOption24 = option(24);
  CopyText(d.moduleID, sizeof d.moduleID, GetModuleID());
  d.pluginCode = GetPluginCode();
  d.categoryFlags = GetCategoryFlags();
  CopyText(d.vendorAliases, sizeof d.vendorAliases, GetVendorAliases());
  d.vendorCode = GetVendorCode();
  CopyText(d.nameAliases, sizeof d.nameAliases, GetNameAliases());
  CopyText(d.hostText1, sizeof d.hostText1, GetHostText(1));
  d.secondPluginCode = GetSecondPluginCode();
  d.hostOption26 = option(26);
  d.hostOption28 = option(28);
  d.hostOption33 = option(33);
  d.hostOption27 = option(27);
  d.hostOption29 = option(29);
  d.hostOption30 = option(30);
  d.hostOption25 = option(25);
  d.hostOption31 = option(31);
  d.hostOption32 = option(32);
  d.hostOption23 = option(23);
  CopyText(d.hostText2, sizeof d.hostText2, GetHostText(2));
  CopyText(d.displayName, sizeof d.displayName, GetDisplayName());
  d.componentType = GetComponentType();
  d.componentVendorCode = GetComponentVendorCode();
  d.componentPluginCode = GetComponentPluginCode();
  CopyText(d.longDisplayName, sizeof d.longDisplayName, GetLongDisplayName());
  d.vendorCode3 = GetVendorCode3();
  d.pluginCode3 = GetPluginCode3();
  d.hostOption34 = option(34);
  CopyText(d.symbolMapPath, sizeof d.symbolMapPath, GetSymbolMapPath());
}

namespace {

// How an operation is checked and locked.
enum class SlotRule { kAny, kZeroOrOne, kZeroOnly, kOneOnly };
// kSlot takes the section of the calling slot around the operation; kNone runs it without one.
enum class Lock { kNone, kSlot };

// The two block flags differ in what the caller learns when the processing section is busy. With
// blockInside, a null block on operation 22 is reported only if the section was free; otherwise
// the call ends as a skipped block.
struct OperationRule {
  SlotRule slot;
  Lock lock;
  bool needsBlock;     // checked before the section is taken
  bool blockInside;    // checked after the section is taken
};

// Operations without a row fall to the default: slot 0 or 1, the slot's section, and a block that
// must be present. A new operation whose block is optional needs its own case. The rows for 0, 1
// and 7 are not consulted by the dispatcher, which handles these three before it looks up a rule.
OperationRule RuleFor(uint32_t op) {
  switch (op) {
    case 0:
    case 1:
      return {SlotRule::kAny, Lock::kNone, true, false};
    case 2:
      return {SlotRule::kZeroOrOne, Lock::kSlot, false, true};
    case 3:
    case 4:
    case 5:
    case 6:
      return {SlotRule::kZeroOrOne, Lock::kSlot, false, false};
    case 7:
      return {SlotRule::kAny, Lock::kNone, false, false};
    case 21:
      return {SlotRule::kZeroOnly, Lock::kSlot, false, false};
    case 22:
    case 23:
      return {SlotRule::kZeroOnly, Lock::kSlot, false, true};
    case 24:
    case 25:
    case 27:
      return {SlotRule::kAny, Lock::kSlot, false, true};
    case 26:
      return {SlotRule::kAny, Lock::kSlot, false, false};
    case 28:
    case 29:
    case 30:
    case 31:
    case 32:
      return {SlotRule::kOneOnly, Lock::kSlot, true, false};
    case 37:
    // These two run without a section, so they can overlap with an operation on either slot.
    case 38:
      return {SlotRule::kZeroOrOne, Lock::kNone, true, false};
    default:
      return {SlotRule::kZeroOrOne, Lock::kSlot, true, false};
  }
}

bool SlotAllowed(SlotRule rule, uint32_t slot) {
  switch (rule) {
    case SlotRule::kAny:
      return true;
    case SlotRule::kZeroOrOne:
      return slot <= 1;
    case SlotRule::kZeroOnly:
      return slot == 0;
    case SlotRule::kOneOnly:
      return slot == 1;
  }
  return false;
}

// Fills the caller's descriptor from the definition of the factory that the launch options select.
// The lookup works on a copy of the terminated options. An unknown plug-in gives the same status
// as a missing descriptor, kPluginNoBlock.
int32_t Describe(PluginFactoryLookup lookup, PluginDescriptorRequest& request) {
  request.launchOptions.text[1023] = 0;
  PluginLaunchOptions options = request.launchOptions;
  PluginFactory* factory = lookup ? lookup(options) : nullptr;
  if (!request.descriptor || !factory) return kPluginNoBlock;
  factory->GetDefinition().FillDescriptor(*request.descriptor);
  return kPluginDone;
}

int32_t Create(PluginFactoryLookup lookup, PluginCreateBlock& block) {
  // Folder and options are copied and terminated locally, so the caller's block is left unmodified
  // and an unterminated field cannot run on past its end.
  char folder[sizeof block.resourceFolder];
  std::memcpy(folder, block.resourceFolder, sizeof folder);
  folder[sizeof folder - 1] = 0;
  PluginLaunchOptions options = block.launchOptions;
  options.text[sizeof options.text - 1] = 0;
  PluginFactory* factory = lookup ? lookup(options) : nullptr;
  if (!factory || !block.instanceOut) return kPluginNoBlock;
  // Elements size buffers and design filters from the rate: no instance is
  // made at one that is no audio rate.
  if (!Util::isValidSampleRate(block.sampleRate)) return kPluginRefused;
  // The host holds the new instance until it sends operation 7, which deletes it. The output
  // pointer is written only after creation has returned; on a refusal or an exception the caller's
  // variable keeps its old value.
  PluginCore* instance =
      factory->CreatePlugin(block.hostCallback, block.hostContext, String(folder), options, block.channelConfig,
                            block.sampleRate, block.factoryFlag != 0, block.trackAllocations != 0);
  *block.instanceOut = instance;
  return kPluginDone;
}

// Runs on slot 1 with the UI section held, as the rule for operation 28 demands. Answers go back
// into the same request block that brought the arguments.
int32_t EditorRequest(PluginCore& p, PluginUIRequest& r) {
  switch (r.subOperation) {
    case 0:
      return p.instantiateUI(r.parentView, r.x, r.y, r.windowKind, r.hostValue, r.frameFlag != 0,
                             r.trackAllocations != 0)
                 ? kPluginDone
                 : kPluginEditorNotOpened;
    case 1:
      p.CloseEditor(true);
      return kPluginDone;
    case 2:
      p.EditorOperation2(&r);
      return kPluginDone;
    case 3:
      p.EditorOperation3(&r);
      return kPluginDone;
    case 4:
      p.InvalidateEditor();
      return kPluginDone;
    case 5:
      // The return value is stored last and replaces whatever the query may have left in the
      // answer field.
      r.answer = p.QueryEditor(&r);
      return kPluginDone;
    case 6:
      r.nativeView = p.GetEditorNativeView();
      return kPluginDone;
    case 7:
      r.reserved56 = 0;
      return kPluginDone;
    case 8:
      p.SetEditorOrigin(r.x, r.y);
      return kPluginDone;
    case 9:
      p.SetEditorSize(r.width, r.height);
      return kPluginDone;
    case 10:
      // Changes the requested width and height in the block itself, and leaves the open editor
      // alone.
      ConstrainEditorSize(p.GetPluginDefinition(), r.width, r.height);
      return kPluginDone;
    case 11:
      // This platform reports no native window kind.
      r.windowKind = 2;
      r.answer = 0;
      return kPluginDone;
    default:
      return kPluginRefused;
  }
}

// The data field has two roles: sub-operation 0 returns the state size in it, and the others take
// it as the address of the caller's buffer. A failed operation still returns kPluginDone and is
// reported through the failed field. That field is only ever set here, so the caller has to clear
// it beforehand.
int32_t StateRequestUnguarded(PluginCore& p, PluginStateRequest& r) {
  const void* data = reinterpret_cast<const void*>(uintptr_t(r.data));
  bool ok = true;
  switch (r.subOperation) {
    case 0:
      r.data = p.GetStateSize();
      return kPluginDone;
    case 1:
      ok = p.WriteDefaultState(r.size, const_cast<void*>(data));
      break;
    case 2:
      ok = p.WriteSavedState(r.size, const_cast<void*>(data));
      break;
    case 3:
      ok = p.RestoreState(r.size, data, r.version);
      break;
    case 4: {
      // Starts as false, so a comparison that fails before it reaches a verdict answers 0.
      bool equal = false;
      ok = p.CompareState(r.size, data, equal, r.tolerance);
      r.answer = Flag(equal);
      break;
    }
    default:
      return kPluginRefused;
  }
  if (!ok) r.failed = 1;
  return kPluginDone;
}

// A state operation that throws has failed: the host sees the failure flag
// (and no "equal" for a comparison).
int32_t StateRequest(PluginCore& p, PluginStateRequest& r) {
  try {
    return StateRequestUnguarded(p, r);
  } catch (...) {
    r.failed = 1;
    if (r.subOperation == 4) r.answer = 0;
    return kPluginDone;
  }
}

// Answers from the instance's definition alone. Which answer field is filled, 8 or 16, depends on
// the sub-operation.
int32_t DefinitionQuery(PluginCore& p, PluginDefinitionQuery& q) {
  const PluginDefinition& d = p.GetPluginDefinition();
  switch (q.subOperation) {
    case 0:
      q.answer8 = d.ExtensionQuery1(q);
      return kPluginDone;
    case 1:
      q.answer16 = d.ExtensionQuery2(q.index);
      return kPluginDone;
    case 2:
      q.answer16 = d.ExtensionQuery3(q.index);
      return kPluginDone;
    case 3: {
      if (!q.text || !q.bytes) return kPluginNoBlock;
      String text;
      std::vector<uint8_t> bytes;
      d.ExtensionQuery4(q.index, text, bytes);
      std::memcpy(q.text, text.CStr(), text.Length() + 1);
      if (!bytes.empty()) std::memcpy(q.bytes, bytes.data(), bytes.size());
      return kPluginDone;
    }
    case 4:
      q.answer16 = d.ExtensionQuery5(q);
      return kPluginDone;
    case 5: {
      if (!q.text) return kPluginNoBlock;
      const String text = d.ExtensionQuery6();
      std::memcpy(q.text, text.CStr(), text.Length() + 1);
      return kPluginDone;
    }
    default:
      return kPluginRefused;
  }
}

// An unchecked cast: only the operation number tells which type the block has. The block must not
// be null, which the needsBlock and blockInside rules see to for the operations that use this
// helper.
template <typename T>
T& As(void* block) {
  return *static_cast<T*>(block);
}

// Translates the C-style block of an operation into a method call. It relies on the dispatcher
// having checked the slot and block and taken the section, and checks none of them again.
int32_t Forward(PluginCore& p, uint32_t op, uint32_t slot, void* block) {
  switch (op) {
    case 2: {
      auto& b = As<PluginAllocationLogRequest>(block);
      p.GetAllocationLog(b.recordCount, b.constant, b.wordCount, b.destination, &b.value1, &b.value2);
      return kPluginDone;
    }
    case 3:
    // Accepted without any effect beyond briefly taking the slot's section.
    case 4:
      return kPluginDone;
    case 5:
      p.Initialize(slot);
      return kPluginDone;
    case 6:
      p.Uninitialize();
      return kPluginDone;
    case 8:
      return p.GetParameterCount(block);
    case 9:
      return p.GetParameterList(As<PluginListRequest>(block).count, As<PluginListRequest>(block).records);
    case 10:
      return p.GetParameter(slot, block);
    case 11:
      return p.SetParameter(slot, block);
    case 12:
      return p.GetElementParameterCount(block);
    case 13:
      return p.GetElementParameterList(As<PluginListRequest>(block).count, As<PluginListRequest>(block).records);
    case 14:
      return p.GetElementParameter(slot, block);
    case 15:
      return p.SetElementParameter(slot, block);
    case 16:
      return p.QueryEditorWindows(block);
    case 17: {
      auto& b = As<PluginAudioConfigRequest>(block);
      // Elements size buffers and design filters from the rate.
      if (!Util::isValidSampleRate(b.sampleRate)) return kPluginRefused;
      return p.SetAudioConfiguration(slot, int32_t(b.channelConfig), b.sampleRate) ? kPluginDone : kPluginRefused;
    }
    case 18:
      As<uint32_t>(block) = p.GetLatency(slot);
      return kPluginDone;
    case 19:
      As<uint32_t>(block) = p.RefreshLatency(slot);
      return kPluginDone;
    case 20: {
      auto& b = As<PluginProcessingStateRequest>(block);
      p.SetProcessingState(slot, b.started != 0, b.quiet != 0);
      return kPluginDone;
    }
    case 21:
      p.onSettle();
      return kPluginDone;
    case 22: {
      auto& b = As<PluginProcessBlock>(block);
      // An empty block returns before BeginProcess, so the instance never sees a begin without
      // frames to process.
      if (b.frames == 0) return kPluginDone;
      p.BeginProcess(b.beginWord, b.beginArea);
      p.Process(b.frames, b.channels, b.transport, b.processFlagA != 0, b.processFlagB != 0, b.auxInputCount,
                b.auxInputs, b.auxChannelCounts);
      p.EndProcess();
      return kPluginDone;
    }
    case 23: {
      auto& b = As<PluginSideProcessBlock>(block);
      if (b.frames) p.ProcessSide(b.frames, b.value1, b.value2);
      return kPluginDone;
    }
    case 24:
      // The block is both argument and result: its word is read for the call and then overwritten
      // with the answer.
      As<uint32_t>(block) = p.TransformQuery(As<uint32_t>(block));
      return kPluginDone;
    case 25:
      p.TransformSetValue(As<float>(block));
      return kPluginDone;
    case 26:
      p.TransformNotify();
      return kPluginDone;
    case 27: {
      auto& b = As<PluginTransformExchangeBlock>(block);
      // The block holds the flag as an integer while the method wants a bool reference, so a local
      // carries it in and its possibly changed value back out as 0 or 1.
      bool flag = b.flag != 0;
      const bool answer = p.TransformExchange(b.word1, b.word2, b.word3, b.value, &b.field1, flag, &b.field2);
      b.flag = Flag(flag);
      b.result = Flag(answer);
      return kPluginDone;
    }
    case 28:
      return EditorRequest(p, As<PluginUIRequest>(block));
    case 29:
      p.ForwardKeyEvent(As<PluginKeyEvent>(block));
      return kPluginDone;
    case 30:
      p.ForwardMouseEvent(As<PluginMouseEvent>(block));
      return kPluginDone;
    case 31:
      return StateRequest(p, As<PluginStateRequest>(block));
    case 32: {
      auto& b = As<PluginStateChunkRequest>(block);
      // As with the state requests, failure shows in the block and not in the status, and the
      // field is never cleared here.
      if (!p.RestoreStateChunk(b.word, b.chunk)) b.failed = 1;
      return kPluginDone;
    }
    case 33:
      return DefinitionQuery(p, As<PluginDefinitionQuery>(block));
    case 34:
      // Presets the count, so the host reads 0 when the method leaves the block untouched.
      As<uint32_t>(block) = 0;
      return p.GetCustomCount(block);
    case 35:
      return p.GetCustomItem(block);
    case 36:
      return p.SetCustomItem(block);
    case 37:
      return p.QueryElement(As<PluginElementQuery>(block));
    case 38:
      return p.StoreValue(static_cast<const uint32_t*>(block));
    case 39: {
      auto& b = As<PluginPropertyRequest>(block);
      return p.HandleHostProperty(slot, b.code, b.size, b.data);
    }
    default:
      return kPluginUnknownOperation;
  }
}

}  // namespace

namespace {

int32_t DispatchUnguarded(PluginFactoryLookup lookup, int32_t magic, uint32_t operation, uint32_t threadSlot,
                          PluginCore* instance, void* block) {
  // The magic is tested before any pointer is followed, since a caller built for another interface
  // may pass arguments with a different meaning.
  if (magic != kPluginInterfaceMagic) return kPluginWrongMagic;
  if (operation > kPluginLastOperation) return kPluginUnknownOperation;
  if (operation == 0) {
    if (!block) return kPluginNoBlock;
    return Describe(lookup, As<PluginDescriptorRequest>(block));
  }
  if (operation == 1) {
    if (!block) return kPluginNoBlock;
    return Create(lookup, As<PluginCreateBlock>(block));
  }
  if (!instance) return kPluginNoInstance;
  if (operation == 7) {
    // Runs without a section: the sections belong to the instance, and a guard would have to
    // release one that had just been destroyed with it. The caller must therefore make sure that
    // no other operation is still running on this instance.
    delete instance;
    return kPluginDone;
  }
  const OperationRule rule = RuleFor(operation);
  // The block is tested before the slot, so operation 28 with a null block on slot 0 answers
  // kPluginNoBlock and not kPluginWrongThreadSlot.
  if (rule.needsBlock && !block) return kPluginNoBlock;
  if (!SlotAllowed(rule.slot, threadSlot)) return kPluginWrongThreadSlot;
  if (rule.lock == Lock::kNone) return Forward(*instance, operation, threadSlot, block);
  if (threadSlot != 1) {
    // The processing thread never waits: while another thread holds the
    // processing section (an audio configuration step, a settle from the UI
    // slot) a block is skipped, the host's buffers left as they are, and any
    // other operation is refused with nothing changed.
    Atomic::ScopedTryLock lock(instance->GetThreadController().GetSection(threadSlot));
    if (!lock.IsLocked()) {
      // A skipped block is reported as done, and the instance is told of it although the section
      // is not held. NoteSkippedBlock therefore has to cope with running beside the thread that
      // does hold it.
      if (operation != 22 && operation != 23) return kPluginRefused;
      instance->NoteSkippedBlock();
      return kPluginDone;
    }
    if (rule.blockInside && !block) return kPluginNoBlock;
    return Forward(*instance, operation, threadSlot, block);
  }
  // Slot 1 may wait, unlike the processing side, so a UI operation is delayed by a busy section
  // and not refused.
  Atomic::ScopedLock lock(instance->GetThreadController().GetSection(threadSlot));
  if (rule.blockInside && !block) return kPluginNoBlock;
  return Forward(*instance, operation, threadSlot, block);
}

}  // namespace

int32_t PluginCoreDispatch(PluginFactoryLookup lookup, int32_t magic, uint32_t operation, uint32_t threadSlot,
                           PluginCore* instance, void* block, uint64_t /*extra*/) {
  // The host is C: no exception may pass this point. An operation that
  // throws is refused; the state operations answer their own failure flag.
  try {
    // The section guards live inside this call, so an exception has already released them when the
    // handler below answers.
    return DispatchUnguarded(lookup, magic, operation, threadSlot, instance, block);
  } catch (...) {
    return kPluginRefused;
  }
}
