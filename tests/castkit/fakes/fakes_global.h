#pragma once
// What the fake engines' library shows the tests and the fake plugins.
#define FAKES_EXPORT __attribute__((visibility("default")))
