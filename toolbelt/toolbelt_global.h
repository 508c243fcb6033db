#pragma once
// Everything Toolbelt exports goes through this one macro; the rest stays hidden.
#define TOOLBELT_EXPORT __attribute__((visibility("default")))
