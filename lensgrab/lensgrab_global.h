#pragma once
// Everything Lensgrab exports goes through this one macro; the rest stays hidden.
#define LENSGRAB_EXPORT __attribute__((visibility("default")))
