#pragma once

// The one factory of a deliverable: made by the first call, from whichever
// thread makes it (the host may ask for a descriptor and create instances
// on several threads at once), and kept until the module is unloaded.
template <class Factory>
class PluginFactoryHolder {
 public:
  static Factory* Get() {
    // Initialised exactly once; concurrent first callers wait for it.
    static Factory factory;
    return &factory;
  }
};
