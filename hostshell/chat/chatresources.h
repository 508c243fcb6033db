#pragma once
// The chat's own resources (layouts, emotion and gift pictures, window
// frames, translation) and its creatable classes.

namespace chat {

// Registers the chat's resources once per process (they live in a static
// part of the library); every class of the chat calls it before it reads
// one.
void initChatResources();

// "ChatMessageWindow", "ChatTextEdit" and "BanMgrWidgetItem" for layout
// files; called by the application's entry and by the chat window's
// create(). Registering again changes nothing.
void registerChatClasses();

} // namespace chat
