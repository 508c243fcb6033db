#pragma once
// The context menu of the toolkit's editors, from the toolkit's menu files:
// Cut, Copy, Paste and Select all (Copy and Select all when read-only), each
// connected to the receiver's on_input..._triggered(bool) slot.

#include "viewkit_global.h"

#include <QString>
#include <QStringList>

class QObject;
class UIMenu;

namespace editmenu {

// Null (with a log line) when the menu file is missing.
VIEWKIT_EXPORT UIMenu* create(bool readOnly, QObject* receiver);
// Nothing when the menu has no item of that name.
void setEnabled(UIMenu* menu, const QString& name, bool enabled);

// The rules of the multi-line editors' full menu: Select all needs text;
// read-only, Cut and Paste are off and Copy stays on; editable, Copy and Cut
// need a selection and Paste something on the clipboard (HTML, an image,
// text, URLs or data of one of extraPasteFormats).
struct EditorState {
    bool readOnly = false;
    bool hasSelection = false;
    bool documentEmpty = true;
};
VIEWKIT_EXPORT void applyEditorRules(UIMenu* menu, const EditorState& state,
                                     const QStringList& extraPasteFormats = QStringList());

} // namespace editmenu
