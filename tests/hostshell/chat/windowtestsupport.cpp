/*
 * Drives real Qt input and reads the result back for the window tests. A click goes to the view's
 * viewport at the control's mapped centre, and a polling timer catches a modal file dialog from
 * inside the dialog's own event loop. The remaining helpers turn texts, documents and message
 * fields into values a test can compare or push. A FileDialogWatch has to exist before the click
 * that opens the dialog, because that click does not return until the dialog has closed.
 */
#include "windowtestsupport.h"

#include "uibasewindow.h"
#include "uicontrol.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace windowtest {

void click(UIBaseWindow* window, const UIControl* control)
{
    // Layouts that follow a change after the current event settle first.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const QPoint at = window->mapFromScene(control->mapToScene(control->rect().center()));
    QTest::mouseClick(window->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

FileDialogWatch::FileDialogWatch(std::function<void(QFileDialog*)> act) : m_act(std::move(act))
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // Until the dialog is up this is null or some other widget, so the 20 ms timer keeps
        // polling.
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the call: `act` may spin the event loop itself, and another timeout would
        // hand it the dialog a second time.
        m_timer.stop();
        m_seen = true;
        m_act(dialog);
    });
    m_timer.start(20);
}

QString tr(const char* context, const char* text)
{
    return QCoreApplication::translate(context, text);
}

QStringList lines(const QTextDocument* document)
{
    QStringList texts;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (!block.text().isEmpty())
            texts << block.text();
    }
    return texts;
}

QJsonObject chatMessage(quint32 uid, const QString& nickname, const QString& content, quint32 roomId)
{
    return QJsonObject{{"statusCode", "2000900"},
                       {"data", QJsonObject{{"msgType", 3}, {"roomId", int(roomId)}, {"uid", int(uid)},
                                            {"nickname", nickname}, {"content", content}}}};
}

QJsonObject giftMessage(quint32 uid, const QString& nickname, quint32 giftId, quint32 giftNum, quint32 roomId)
{
    return QJsonObject{{"statusCode", "2000900"},
                       {"data", QJsonObject{{"msgType", 6}, {"roomId", int(roomId)}, {"uid", int(uid)},
                                            {"nickname", nickname}, {"giftId", int(giftId)}, {"giftNum", int(giftNum)},
                                            {"giftCost", 1}}}};
}

} // namespace windowtest
