// The element tests' allocation counter, compiled into this test program too.
#include "dsp/element/tests/AllocationCounter.cpp"
