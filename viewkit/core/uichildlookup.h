#pragma once
// Finding the controls a window or control expects in its layout, by name
// and class. Each lookup says whether the layout must hold the control:
//
//   findRequiredChild<T>   the owner cannot do its job without it; when it is
//                          missing, the owner's class, the name and the class
//                          wanted are logged (velvane.viewkit)
//   findOptionalChild<T>   the layout may leave it out; nothing is logged
//
// A child of that name but of another class is logged either way: that is a
// fault of the layout. The result is null then, as when the name is missing,
// and the caller keeps its fallback for null. The search is Qt's findChild
// (direct children first, then their children). GUI thread only.

#include "viewkit_global.h"

#include <QMetaObject>
#include <QString>

#include <vector>

class QObject;

enum class UIChildNeed { Required, Optional };

// One lookup as it went, for what records them.
struct UIChildLookup {
    QString ownerClass;
    QString name;
    QString expectedClass;
    UIChildNeed need = UIChildNeed::Required;
    // The class of the first child of that name; empty when there is none.
    QString foundClass;
    // A child of that name and class was found.
    bool matched = false;
};

// The child of `owner` named `name` that is a `expected` (or derives from
// it), or null; see above for what is logged.
VIEWKIT_EXPORT QObject* lookUpChild(const QObject* owner, const QString& name, const QMetaObject& expected,
                                    UIChildNeed need);

template <class T>
T* findRequiredChild(const QObject* owner, const QString& name)
{
    return static_cast<T*>(lookUpChild(owner, name, T::staticMetaObject, UIChildNeed::Required));
}

template <class T>
T* findOptionalChild(const QObject* owner, const QString& name)
{
    return static_cast<T*>(lookUpChild(owner, name, T::staticMetaObject, UIChildNeed::Optional));
}

// Records every lookup made on its thread while it lives, so that a test can
// check a layout against what the code looks for in it. A recorder made
// while another lives takes the lookups until it goes.
class VIEWKIT_EXPORT UIChildLookupRecorder {
public:
    UIChildLookupRecorder();
    ~UIChildLookupRecorder();
    UIChildLookupRecorder(const UIChildLookupRecorder&) = delete;
    UIChildLookupRecorder& operator=(const UIChildLookupRecorder&) = delete;

    const std::vector<UIChildLookup>& lookups() const { return m_lookups; }
    void clear() { m_lookups.clear(); }

private:
    friend QObject* lookUpChild(const QObject*, const QString&, const QMetaObject&, UIChildNeed);

    std::vector<UIChildLookup> m_lookups;
    UIChildLookupRecorder* m_previous = nullptr;
};
