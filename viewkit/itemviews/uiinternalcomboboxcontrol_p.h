#pragma once
// Private record of UIInternalComboBoxControl (and of UIComboBoxControl).

#include "uicontrol_p.h"
#include "uiinternalcomboboxcontrol.h"

#include <QMargins>

class UIButtonControl;
class UIComboBoxListWindow;
class UIFrameControl;
class UILineEditControl;

class VIEWKIT_EXPORT UIInternalComboBoxControlPrivate : public UIControlPrivate {
public:
    enum HoverState { Hovered = 1, NotHovered = 2 };
    enum FocusState { NoFocusYet = 0, HasFocus = 3, LostFocus = 4 };

    UILineEditControl* lineEdit = nullptr;
    UIFrameControl* frame = nullptr;
    UIButtonControl* button = nullptr;
    // A top-level window of its own; the control deletes it.
    UIComboBoxListWindow* listWindow = nullptr;
    int listHeightLimit = 200;
    QMargins contentMargins;
    int hoverState = NotHovered;
    int editFocusState = NoFocusYet;
    int listFocusState = NoFocusYet;
    // The current row's whole text; a read-only field may show it cut.
    QString itemText;
    // The tooltip now carries itemText because the field shows it cut.
    bool tipShowsItemText = false;
};
