#pragma once
// The companion windows whose visibility the session store tracks.

namespace Data {

enum WindowType {
    VideoSettingsWindow = 0,
    PreviewWindow = 1,
    ChatWindow = 2,
    GiftWindow = 3,  // a window of the broadcast facade
    RoomManagerWindow = 4,
    NetTestWindow = 5,
};

} // namespace Data
