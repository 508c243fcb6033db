/*
 * Builds the context menu of an editor and switches its items on or off by name to match the
 * editor's state. A caller gets the menu from create, checks it for null, and passes it with an
 * EditorState to applyEditorRules before showing it.
 */
#include "editmenu.h"

#include "uimenu.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace editmenu {

UIMenu* create(bool readOnly, QObject* receiver)
{
    return UIMenu::createFromFile(readOnly ? QStringLiteral(":/layout/lineeditreadonlycontextmenu.xml")
                                           : QStringLiteral(":/layout/lineeditcontextmenu.xml"),
                                  receiver, Qt::DirectConnection);
}

void setEnabled(UIMenu* menu, const QString& name, bool enabled)
{
    if (QAction* action = menu->actionByName(name))
        action->setEnabled(enabled);
}

// Cut and Copy are only ever switched off here, so the rules expect a menu fresh from its file; in
// a reused one an item disabled earlier would stay off.
void applyEditorRules(UIMenu* menu, const EditorState& state, const QStringList& extraPasteFormats)
{
    setEnabled(menu, QStringLiteral("inputSelectAll"), !state.documentEmpty);
    // Off first, so that each early return below leaves Paste disabled.
    setEnabled(menu, QStringLiteral("inputPasteAction"), false);
    if (state.readOnly) {
        setEnabled(menu, QStringLiteral("inputCutAction"), false);
        return;
    }
    if (!state.hasSelection) {
        setEnabled(menu, QStringLiteral("inputCopyAction"), false);
        setEnabled(menu, QStringLiteral("inputCutAction"), false);
    }
    const QClipboard* clipboard = QApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data)
        return;
    bool pastable = data->hasHtml() || data->hasImage() || data->hasText() || data->hasUrls();
    for (const QString& format : extraPasteFormats)
        pastable = pastable || data->hasFormat(format);
    if (pastable)
        setEnabled(menu, QStringLiteral("inputPasteAction"), true);
}

} // namespace editmenu
