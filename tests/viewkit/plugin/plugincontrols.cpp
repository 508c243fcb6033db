// A library that registers its own control class with the toolkit when it is
// loaded, as the application's libraries do, and tries to take over
// "UIControl" (the first registration must stay).
#include "uicontrol.h"

#include "viewkit_global.h"

class PluginControl : public UIControl {
    Q_OBJECT
    Q_PROPERTY(QString caption MEMBER m_caption)

public:
    explicit PluginControl(QGraphicsItem* parent = nullptr)
        : UIControl(parent)
    {
    }

    static UIControl* creatorOfPluginControl(UIControl* parent) { return new PluginControl(parent); }

    static TypeElement<UIControlCreator> s_creatorPluginControl;
    static TypeElement<UIControlCreator> s_creatorUIControl;

private:
    QString m_caption;
};

TypeElement<UIControlCreator> PluginControl::s_creatorPluginControl(L"PluginControl",
                                                                    &PluginControl::creatorOfPluginControl);
TypeElement<UIControlCreator> PluginControl::s_creatorUIControl(L"UIControl", &PluginControl::creatorOfPluginControl);

extern "C" VIEWKIT_EXPORT const char* pluginControlsName()
{
    return "plugincontrols";
}

#include "plugincontrols.moc"
