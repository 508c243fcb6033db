#pragma once
// Everything Castkit exports goes through this one macro; the rest stays hidden.
#define CASTKIT_EXPORT __attribute__((visibility("default")))
