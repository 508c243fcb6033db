#pragma once
// The context menu of the toolkit's editors, from the toolkit's menu files:
// Cut, Copy, Paste and Select all (Copy and Select all when read-only), each
// connected to the receiver's on_input..._triggered(bool) slot.

#include <QString>

class QObject;
class UIMenu;

namespace editmenu {

// Null (with a log line) when the menu file is missing.
UIMenu* create(bool readOnly, QObject* receiver);
// Nothing when the menu has no item of that name.
void setEnabled(UIMenu* menu, const QString& name, bool enabled);

} // namespace editmenu
