// placeholder, replaced by the routine's implementation
#include "pelmox.hpp"
