#pragma once
// The library's creatable classes, registered with the toolkit's class
// registry under their class names, so that layout files can name them.
// Called at the start of mainEntry: a registration made by a static
// initialiser could be dropped by the linker. Registering twice changes
// nothing (the first registration of a name wins).
void registerHostshellClasses();
