#pragma once
// Everything libwebbrowser.so exports goes through this one macro (its one
// factory); the rest stays hidden.
#define WEBBROWSER_EXPORT __attribute__((visibility("default")))
