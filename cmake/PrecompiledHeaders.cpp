// The one source of the precompiled header targets (cmake/PrecompiledHeaders.cmake).
