#pragma once
// The compact JSON writer: no whitespace, children in tree order, texts as
// stored.

#include "jsonnode.h"
#include "jsontextbuffer.h"

// Appends the document below `root` to `out`. False when a key has no value
// or memory runs out.
bool jsonWrite(const JsonNode* root, JsonTextBuffer& out);
