#pragma once
// Everything update exports goes through this one macro; the rest stays hidden.
#define UPDATE_EXPORT __attribute__((visibility("default")))
