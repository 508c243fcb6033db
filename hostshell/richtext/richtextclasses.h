#pragma once
// The rich-text engine's classes that layout files can name ("UIRichTextEdit").
// Registered explicitly, since the engine is a static part whose static
// registrars a linker may drop: the application's entry calls this, and so
// does the engine's own start-up (initRichTextResources). Idempotent.

namespace richtext {

void registerRichTextClasses();

} // namespace richtext
