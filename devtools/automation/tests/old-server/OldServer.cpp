// A server library that reports interface version 3 and would make a server
// if asked (it must not be).
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) int RPCServer_Version() { return 3; }
extern "C" __attribute__((visibility("default"))) void* RPCServer_Create() { std::abort(); }
