#include "dsp/chain/PlaceholderElements.h"
