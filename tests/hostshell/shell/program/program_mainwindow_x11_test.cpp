// The whole program as a person uses it (see programrig.h).

#include "programrig.h"

using namespace std::chrono_literals;
using namespace programtest;
