#pragma once
// Everything Viewkit exports goes through this one macro; the rest stays hidden.
// Viewkit runs on the GUI thread only and has no locks: other threads reach
// its controls and windows by events posted to that thread.
#define VIEWKIT_EXPORT __attribute__((visibility("default")))

// Declares d_func() for a control or window whose private record derives from
// its base's record (UIControlPrivate, UIBaseWindowPrivate); the base owns the
// record and hands it out through uiPrivate(). As in Qt, the cast works on
// the incomplete type: records derive singly, so the addresses agree.
#define UI_DECLARE_PRIVATE(Class)                                                                   \
    inline Class##Private* d_func() { return reinterpret_cast<Class##Private*>(uiPrivate()); }           \
    inline const Class##Private* d_func() const                                                     \
    {                                                                                               \
        return reinterpret_cast<const Class##Private*>(uiPrivate());                                     \
    }                                                                                               \
    friend class Class##Private;
