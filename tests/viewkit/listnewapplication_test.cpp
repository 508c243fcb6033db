// Lists under one application object after another, as the application
// runs after a logout: no state of an application that is gone may hold up
// the next one. Its own program, as it makes the application objects.
#include "uidefaultlistviewitem.h"
#include "uilabelcontrol.h"
#include "uilistcontrol.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QStandardItemModel>

#include <gtest/gtest.h>

// The first application ends with the list's texts still waiting for the
// event loop; the next one's list shows its rows once its events are through.
TEST(UIListControl, ALaterApplicationObjectLaysOutItsListsTexts)
{
    for (int run = 0; run < 2; ++run) {
        int argc = 1;
        char name[] = "listnewapplication_test";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        QGraphicsScene scene;
        auto* list = new UIListControl;
        scene.addItem(list);
        list->resize(200, 240);
        auto* model = new QStandardItemModel;
        for (int i = 0; i < 20; ++i)
            model->appendRow(new QStandardItem(QStringLiteral("run %1 row %2").arg(run).arg(i)));
        list->setModel(model);
        if (run == 0)
            continue;
        QCoreApplication::processEvents();
        for (int row = 0; row < 10; ++row) {
            // The label itself: asking the item for it would lay it out.
            auto* label = list->viewItemAt(row)->findChild<UILabelControl*>();
            ASSERT_NE(label, nullptr) << row;
            EXPECT_EQ(label->shownText(), QStringLiteral("run 1 row %1").arg(row));
        }
    }
}
