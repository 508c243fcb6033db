/*
 * Finds a named child of a given class in an object tree, logs a missing required child or one of
 * the wrong class, and passes the outcome to the recorder active on the thread. The search runs
 * once for name and class and, only if that fails, again for the name alone, to tell a missing
 * child from a wrongly typed one.
 */
#include "uichildlookup.h"

#include "viewkitlog.h"

#include <QObject>

namespace {

thread_local UIChildLookupRecorder* t_recorder = nullptr;

// Qt's findChild order: the direct children first, then each one's own.
QObject* firstNamed(const QObject* parent, const QString& name, const QMetaObject* type)
{
    const QObjectList& children = parent->children();
    for (QObject* child : children) {
        if (child->objectName() == name && (!type || type->cast(child)))
            return child;
    }
    for (QObject* child : children) {
        if (QObject* found = firstNamed(child, name, type))
            return found;
    }
    return nullptr;
}

// "ChatMessageWindow", or "AnchorInfoWidget anchorInfoWidget" for a named owner.
QByteArray ownerText(const QObject* owner)
{
    QByteArray text = owner->metaObject()->className();
    if (!owner->objectName().isEmpty())
        text += ' ' + owner->objectName().toUtf8();
    return text;
}

} // namespace

UIChildLookupRecorder::UIChildLookupRecorder()
    : m_previous(t_recorder)
{
    t_recorder = this;
}

UIChildLookupRecorder::~UIChildLookupRecorder()
{
    // Restores the outer recorder, so nested recorders must go in the reverse order of their
    // making.
    t_recorder = m_previous;
}

QObject* lookUpChild(const QObject* owner, const QString& name, const QMetaObject& expected, UIChildNeed need)
{
    if (!owner)
        return nullptr;
    // A child of the right name but wrong class does not stop this search: a match deeper in the
    // tree is still found, and nothing is logged.
    QObject* found = firstNamed(owner, name, &expected);
    const QObject* named = found ? found : firstNamed(owner, name, nullptr);
    if (!named && need == UIChildNeed::Required) {
        qCWarning(lcViewkit, "%s: its layout has no %s named \"%s\"", ownerText(owner).constData(),
                  expected.className(), qUtf8Printable(name));
    } else if (named && !found) {
        qCWarning(lcViewkit, "%s: \"%s\" in its layout is a %s, not a %s; left out", ownerText(owner).constData(),
                  qUtf8Printable(name), named->metaObject()->className(), expected.className());
    }
    // Failed lookups are recorded too, but one with a null owner has already returned.
    if (UIChildLookupRecorder* recorder = t_recorder) {
        UIChildLookup lookup;
        lookup.ownerClass = QString::fromLatin1(owner->metaObject()->className());
        lookup.name = name;
        lookup.expectedClass = QString::fromLatin1(expected.className());
        lookup.need = need;
        lookup.foundClass = named ? QString::fromLatin1(named->metaObject()->className()) : QString();
        lookup.matched = found != nullptr;
        recorder->m_lookups.push_back(lookup);
    }
    return found;
}
