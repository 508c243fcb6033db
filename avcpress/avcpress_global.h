#pragma once
// Everything Avcpress exports goes through this one macro; the rest stays hidden.
#define AVCPRESS_EXPORT __attribute__((visibility("default")))
