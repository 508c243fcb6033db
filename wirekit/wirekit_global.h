#pragma once
// Everything Wirekit exports goes through this one macro; the rest stays hidden.
#define WIREKIT_EXPORT __attribute__((visibility("default")))
