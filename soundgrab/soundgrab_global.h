#pragma once
// Everything Soundgrab exports goes through this one macro; the rest stays hidden.
#define SOUNDGRAB_EXPORT __attribute__((visibility("default")))
