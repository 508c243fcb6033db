#pragma once
// Everything libhostshell.so exports goes through this one macro (its one
// entry point); the rest stays hidden.
#define HOSTSHELL_EXPORT __attribute__((visibility("default")))
