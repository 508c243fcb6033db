#pragma once
// The desktop-live windows' layouts, pictures and creatable classes. They
// live in a static part of the library, which the linker would drop: the
// manager makes them known before it builds its first window. They stay
// known until the library is unloaded, and go with it.

void initDesktopLiveResources();
