/*
 * Makes the about window from its layout, then finds its button and label by name to connect the
 * one and write the version into the other. A child that is not found is left out and the rest of
 * the window still works.
 */
#include "aboutwindow.h"

#include "companionresources.h"

#include "layoutwindow.h"

#include "versioninfo.h"

#include "uibuttoncontrol.h"
#include "uichildlookup.h"
#include "uilabelcontrol.h"

namespace {

const QString kLayout = QStringLiteral(":/layout/aboutwindow.xml");

} // namespace

AboutWindow::AboutWindow(QWidget* parent)
    : BaseThemeWindow(parent)
{
}

AboutWindow::~AboutWindow() = default;

UIBaseWindow* AboutWindow::creatorOfAboutWindow(UIBaseWindow* parent)
{
    return new AboutWindow(parent);
}

AboutWindow* AboutWindow::create(UIBaseWindow* parent)
{
    // Has to precede the build: it registers the resources the layout is read from and the class
    // name that the layout's window is created by.
    companions::registerCompanionClasses();
    return chat::buildLayoutWindow<AboutWindow>(kLayout, parent);
}

void AboutWindow::ui_setup()
{
    BaseThemeWindow::ui_setup();
    if (auto* button = findRequiredChild<UIButtonControl>(this, QStringLiteral("okButton")))
        connect(button, &UIButtonControl::clicked, this, &QWidget::close);
    if (auto* label = findRequiredChild<UILabelControl>(this, QStringLiteral("versionLabel")))
        label->setText(tr("version:%1").arg(currentVersionInfo().current_version_code));
}
