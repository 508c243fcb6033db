#pragma once
// The companion windows' own resources (layouts, pictures, translation) and
// their creatable classes.

namespace companions {

// Registers the resources once per process (they live in a static part of
// the library), the chat's as well (its tab picture is shared).
void initCompanionResources();

// "VideoSettingWindow", "RoomManagerWindow", "NetTestWindow",
// "PreviewWindow" and "AboutWindow" for layout files; called by the
// application's entry and by each window's create(). Registering again
// changes nothing.
void registerCompanionClasses();

} // namespace companions
