#pragma once
// Everything Screengrab exports goes through this one macro; the rest stays hidden.
#define SCREENGRAB_EXPORT __attribute__((visibility("default")))
