#pragma once
// Everything Scenemix exports goes through this one macro; the rest stays hidden.
#define SCENEMIX_EXPORT __attribute__((visibility("default")))
