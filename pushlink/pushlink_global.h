#pragma once
// Everything Pushlink exports goes through this one macro; the rest stays hidden.
#define PUSHLINK_EXPORT __attribute__((visibility("default")))
