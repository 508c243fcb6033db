/*
 * Edits one text layer on working copies of its font, colour, text and box, and signals each
 * accepted change to the layer. setData must take a record first: it fills the copies, sets the
 * controls and connects the layer. After that each control's slot tries its change, fitsInPreview
 * measures the result and may move the box, and the change is then either emitted or rolled back
 * with a message. OK sends the text to the keyword filter under a fresh task id, and only a
 * matching, positive answer reaches confirm().
 */
#include "texteditwindow.h"

#include "basiclayerdata.h"
#include "cmlayer.h"
#include "fontcolorwindow.h"
#include "iscenemix.h"
#include "logger.h"
#include "pubfunc.h"
#include "scenemixtuning.h"
#include "scenetextrules.h"
#include "textlayer.h"
#include "uibuttoncontrol.h"
#include "uichildlookup.h"
#include "uicomboboxcontrol.h"
#include "uicomboboxlistwindow.h"
#include "uilabelcontrol.h"
#include "uitexteditcontrol.h"
#include "xmluibuilder.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QStandardItemModel>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

const QString kLayout = QStringLiteral(":/layout/texteditwindow.xml");

QString text(const char* source)
{
    // The lookup uses the "QObject" context, so a translation must be filed under that context to
    // be found; otherwise the source text itself is shown.
    return QCoreApplication::translate("QObject", source);
}

QList<QVariant> comboEntries(const QStringList& texts)
{
    // Rows keep the order of the list, so a row number in a combo is also the index in m_families
    // or m_sizes.
    QList<QVariant> entries;
    for (const QString& entry : texts)
        entries << QVariantMap{{QStringLiteral("text"), entry}};
    return entries;
}

QString comboText(UIComboBoxControl* combo, int index)
{
    // A missing combo, model or row and a negative index all give an empty string, which the index
    // slots take as nothing chosen.
    QStandardItemModel* model = combo ? combo->model() : nullptr;
    QStandardItem* item = model && index >= 0 ? model->item(index) : nullptr;
    return item ? item->text() : QString();
}

} // namespace

TextEditWindow::TextEditWindow(QWidget* parent)
    : LayerSettingWindow(parent)
    , m_wordCheckTimer(new QTimer(this))
{
    m_wordCheckTimer->setSingleShot(true);
    m_wordCheckTimer->setInterval(kWordCheckTimeoutMs);
    connect(m_wordCheckTimer, &QTimer::timeout, this, &TextEditWindow::on_checkWordTimeOut);
}

TextEditWindow::~TextEditWindow()
{
    // The pointer is a QPointer: it is null if the colour window has already gone, and deleting
    // null does nothing.
    delete m_colorWindow.data();
}

UIBaseWindow* TextEditWindow::creatorOfTextEditWindow(UIBaseWindow* parent)
{
    return new TextEditWindow(parent);
}

TextEditWindow* TextEditWindow::create(UIBaseWindow* parent)
{
    return XmlUIBuilder::createWindowFromFile<TextEditWindow>(kLayout, parent);
}

void TextEditWindow::ui_setup()
{
    LayerSettingWindow::ui_setup();
    setWindowTitleText(text("textedit"));
    m_fontNames = findRequiredChild<UIComboBoxControl>(this, QStringLiteral("fontNamesCombobox"));
    m_fontHeights = findRequiredChild<UIComboBoxControl>(this, QStringLiteral("fontHeightCombobox"));
    m_textEdit = findRequiredChild<UITextEditControl>(this, QStringLiteral("textedite"));
    m_colorButton = findRequiredChild<UIButtonControl>(this, QStringLiteral("buttonFontColor"));
    m_boldButton = findRequiredChild<UIButtonControl>(this, QStringLiteral("buttonFontBold"));
    m_italicButton = findRequiredChild<UIButtonControl>(this, QStringLiteral("buttonFontItalic"));
    m_underlineButton = findRequiredChild<UIButtonControl>(this, QStringLiteral("buttonFontUnderline"));
    m_errorLabel = findRequiredChild<UILabelControl>(this, QStringLiteral("errorLabel"));
    if (m_textEdit) {
        m_textEdit->setDefaultContextMenuEnable(false);
        m_textEdit->setMaxLength(kMaxTextLength);
        connect(m_textEdit, &UITextEditControl::textChanged, this, &TextEditWindow::on_textedite_textChanged);
    }
    hideError();
    m_families = scenetext::offeredFontFamilies();
    m_sizes.clear();
    for (const QString& size : scenetext::fontSizes())
        m_sizes << size.toInt();
    if (m_fontHeights) {
        // The rows are filled before the index signal is connected, so filling them cannot run the
        // slot while no record is held. The family combo below keeps the same order.
        m_fontHeights->setData(comboEntries(scenetext::fontSizes()));
        connect(m_fontHeights, &UIComboBoxControl::currentIndexChanged, this,
                &TextEditWindow::on_fontHeightCombobox_currentIndexChanged);
    }
    if (m_fontNames) {
        m_fontNames->setData(comboEntries(m_families));
        connect(m_fontNames, &UIComboBoxControl::currentIndexChanged, this,
                &TextEditWindow::on_fontNamesCombobox_currentIndexChanged);
        if (UIComboBoxListWindow* list = m_fontNames->listWindow())
            connect(list, &UIComboBoxListWindow::focusIn, this, &TextEditWindow::widenFamilyList);
    }
    const std::pair<UIButtonControl*, void (TextEditWindow::*)()> buttons[] = {
        {m_colorButton, &TextEditWindow::on_buttonFontColor_clicked},
        {m_boldButton, &TextEditWindow::on_buttonFontBold_clicked},
        {m_italicButton, &TextEditWindow::on_buttonFontItalic_clicked},
        {m_underlineButton, &TextEditWindow::on_buttonFontUnderline_clicked},
    };
    for (const auto& [button, slot] : buttons) {
        if (button)
            connect(button, &UIButtonControl::clicked, this, slot);
    }
}

TextLayerData* TextEditWindow::textRecord() const
{
    // The cast holds because setData accepts only records of CMLayer::TypeText. Without a record
    // the result is null.
    return static_cast<TextLayerData*>(record());
}

bool TextEditWindow::setData(BasicLayerData* data, SceneDocument* scene)
{
    // Nothing is copied or connected until the record is taken, so a refused one leaves the
    // controls as ui_setup left them.
    if (!takeRecord(data, CMLayer::TypeText, scene))
        return false;
    const TextLayerData* given = textRecord();
    QFont font = given->font;
    // The window has no strike-out button, so the flag is cleared here and again in changeFont.
    font.setStrikeOut(false);
    // The working copies are set before the controls. When a combo is set below and its index slot
    // runs, the slot finds the entry equal to the config and stops, so showing the record does not
    // count as an edit.
    m_config.setFont(font);
    m_config.setColor(given->color);
    m_text = given->text;
    m_geometry = given->geometry;
    connect(scene, &SceneDocument::sigFilterWordResult, this, &TextEditWindow::on_FilterWordResult);

    m_familyIndex = int(m_families.indexOf(font.family()));
    if (m_familyIndex < 0 && !font.family().isEmpty() && m_fontNames && m_fontNames->model()) {
        // A family this machine does not offer (the scene was made where
        // other fonts were installed) is shown as the text keeps it.
        m_families << font.family();
        // The row and the list entry are appended together to keep their indexes equal: with 10
        // families offered, the added one becomes index 10 in both.
        m_fontNames->model()->appendRow(new QStandardItem(font.family()));
        m_familyIndex = int(m_families.size()) - 1;
    }
    // A size that is not offered gives -1. The combo is then left alone and the text keeps its
    // size until another is chosen.
    m_sizeIndex = int(m_sizes.indexOf(font.pointSize()));
    if (m_fontNames && m_familyIndex >= 0)
        m_fontNames->setCurrentIndex(m_familyIndex);
    if (m_fontHeights && m_sizeIndex >= 0)
        m_fontHeights->setCurrentIndex(m_sizeIndex);
    if (m_boldButton)
        m_boldButton->setChecked(font.bold());
    if (m_italicButton)
        m_italicButton->setChecked(font.italic());
    if (m_underlineButton)
        m_underlineButton->setChecked(font.underline());

    auto* layer = static_cast<TextLayer*>(given->layer);
    // The layer is connected before putText, so that a change or a box move set off by showing the
    // text already reaches it.
    connect(this, &TextEditWindow::fontOrColorChanged, layer, &TextLayer::on_fontOrColorChanged);
    connect(this, &TextEditWindow::geometryChanged, layer, &TextLayer::on_geometryChanged);
    putText(m_text);
    return true;
}

bool TextEditWindow::fitsInPreview()
{
    const TextLayerData* given = textRecord();
    // Without a record, a scene or a layer still in the preview there is nothing to measure, and
    // the change is let through. The scene is asked about the layer's pointer before the layer is
    // used, since the layer may have been removed while the window was open.
    if (!given || !sceneDocument() || !sceneDocument()->hasLayerItem(given->layer))
        return true;
    QSize measured;
    given->layer->measureText(m_config.font(), m_text, measured);
    const QPointF pos = m_geometry.topLeft();
    const QRectF& bound = given->canvas;
    // Negative room is the overhang past the right or bottom edge. With a canvas of 400x225 at the
    // origin, a box at (300, 200) and a text of 120x30, right is 430 and bottom 235, so room is
    // (-30, -10) and the box moves to (270, 190). A text 400 wide gives room -310 and would start
    // at -10, so it is refused. Truncation forgives a fraction of a pixel: 400.6 counts as 400.
    const int right = int(std::trunc(pos.x() + measured.width() + 10.0));
    const int bottom = int(std::trunc(pos.y() + measured.height() + 5.0));
    const QPointF room(bound.width() - right, bound.height() - bottom);
    if (room.x() >= 0 && room.y() >= 0)
        return true;
    // Moved as far as needed, the box must still start inside the preview.
    if (bound.x() > pos.x() + room.x() || bound.y() > pos.y() + room.y())
        return false;
    if (room.x() < 0)
        m_geometry.moveLeft(pos.x() + room.x());
    if (room.y() < 0)
        m_geometry.moveTop(pos.y() + room.y());
    // The size includes the same 10 and 5 added in the test above, so the moved box of the example
    // ends at the edge: 270 + 130 = 400.
    m_geometry.setSize(QSizeF(measured.width() + 10, measured.height() + 5));
    Q_EMIT geometryChanged(m_geometry);
    return true;
}

void TextEditWindow::showError(const QString& message)
{
    if (!m_errorLabel)
        return;
    m_errorLabel->setText(message);
    m_errorLabel->show();
}

void TextEditWindow::hideError()
{
    if (m_errorLabel)
        m_errorLabel->hide();
}

void TextEditWindow::emitChange()
{
    Q_EMIT fontOrColorChanged(m_config, m_text);
}

void TextEditWindow::widenFamilyList()
{
    UIComboBoxListWindow* list = m_fontNames ? m_fontNames->listWindow() : nullptr;
    if (!list)
        return;
    // The rows' labels draw in the toolkit's text font.
    QFont rows(QStringLiteral("Microsoft Yahei"));
    rows.setPixelSize(scenemix::tuning::kListTextPixelSize);
    const QFontMetrics metrics(rows);
    int widest = 0;
    for (const QString& family : m_families)
        widest = std::max(widest, metrics.horizontalAdvance(family));
    // The list only grows here unless the screen limit below cuts it: a list already wider than
    // its longest name keeps its width.
    int width = std::max(list->width(), widest + scenemix::tuning::kFamilyListPaddingPx);
    // QRect::right() is the last column inside the rectangle, hence the + 1. On a screen whose
    // last column is 1919, a list at x = 1700 gets at most 220 pixels.
    if (const QScreen* screen = list->screen())
        width = std::min(width, screen->availableGeometry().right() + 1 - list->x());
    if (width != list->width())
        list->resize(width, list->height());
}

void TextEditWindow::putText(const QString& shown)
{
    if (!m_textEdit)
        return;
    m_textEdit->setPlainText(shown);
    // setPlainText leaves the cursor at the start; moving it to the end lets the user go on typing
    // where the text stops.
    QTextCursor cursor = m_textEdit->textCursor();
    cursor.movePosition(QTextCursor::End);
    m_textEdit->setTextCursor(cursor);
}

bool TextEditWindow::changeFont(const std::function<void(QFont&)>& change, const std::function<void()>& undo)
{
    const QFont previous = m_config.font();
    QFont font = previous;
    change(font);
    font.setStrikeOut(false);
    // The config takes the new font before the test because fitsInPreview measures with the
    // config's font. If the box has to move, geometryChanged goes out before the caller emits the
    // font.
    m_config.setFont(font);
    if (!fitsInPreview()) {
        // The old font returns before undo runs. If undo resets a combo and its index slot runs,
        // the slot then compares against the old font and stops instead of trying another change.
        m_config.setFont(previous);
        undo();
        showError(text("out of range can't change font."));
        return false;
    }
    hideError();
    return true;
}

void TextEditWindow::onStyleButton(UIButtonControl* button, bool (QFont::*get)() const, void (QFont::*set)(bool))
{
    if (!button)
        return;
    // The click has already toggled the button, so its state is the wanted style, and a refusal
    // sets the opposite state back.
    const bool wanted = button->isChecked();
    if (wanted == (m_config.font().*get)())
        return;
    if (changeFont([&](QFont& font) { (font.*set)(wanted); }, [&] { button->setChecked(!wanted); }))
        emitChange();
}

void TextEditWindow::on_buttonFontBold_clicked()
{
    onStyleButton(m_boldButton, &QFont::bold, &QFont::setBold);
}

void TextEditWindow::on_buttonFontItalic_clicked()
{
    onStyleButton(m_italicButton, &QFont::italic, &QFont::setItalic);
}

void TextEditWindow::on_buttonFontUnderline_clicked()
{
    onStyleButton(m_underlineButton, &QFont::underline, &QFont::setUnderline);
}

void TextEditWindow::chooseFontEntry(UIComboBoxControl* combo, int index, int& current,
                                     const std::function<void(QFont&)>& change)
{
    // `current` refers to m_familyIndex or m_sizeIndex and still holds the last accepted row while
    // the change is tried. At -1 no row was ever matched, so there is none to go back to.
    const int previous = current;
    const bool taken = changeFont(change, [&] {
        if (previous >= 0)
            combo->setCurrentIndex(previous);
    });
    if (!taken)
        return;
    current = index;
    emitChange();
}

void TextEditWindow::on_fontNamesCombobox_currentIndexChanged(int index)
{
    const QString family = comboText(m_fontNames, index);
    // This also ends the calls that come from setting the combo in code, when a record is shown or
    // a choice is undone.
    if (family.isEmpty() || family == m_config.font().family())
        return;
    chooseFontEntry(m_fontNames, index, m_familyIndex, [&](QFont& font) { font.setFamily(family); });
}

void TextEditWindow::on_fontHeightCombobox_currentIndexChanged(int index)
{
    bool ok = false;
    // An index of -1 gives an empty text, which fails to parse, so the slot returns with the font
    // unchanged.
    const int points = comboText(m_fontHeights, index).toInt(&ok, 10);
    if (!ok || points == m_config.font().pointSize())
        return;
    chooseFontEntry(m_fontHeights, index, m_sizeIndex, [&](QFont& font) { font.setPointSize(points); });
}

void TextEditWindow::on_colorSelected(QColor color)
{
    // Colour plays no part in the measured size, so it needs no fit test and cannot be refused.
    if (color == m_config.color())
        return;
    m_config.setColor(color);
    emitChange();
}

void TextEditWindow::on_buttonFontColor_clicked()
{
    if (!m_colorButton)
        return;
    // The button works as a switch: checked shows the colour window, unchecked closes it.
    if (!m_colorButton->isChecked()) {
        if (m_colorWindow)
            m_colorWindow->close();
        return;
    }
    // One colour window is kept for repeated use and made again only if it has gone. Connecting
    // inside this branch gives each window a single connection, so one pick is handled once.
    if (!m_colorWindow) {
        m_colorWindow = FontColorWindow::create(this);
        if (!m_colorWindow)
            return;
        connect(m_colorWindow, &FontColorWindow::colorSelected, this, &TextEditWindow::on_colorSelected);
    }
    m_colorWindow->showAt(m_colorButton, m_config.font(), m_config.color());
}

void TextEditWindow::on_textedite_textChanged()
{
    if (!m_textEdit)
        return;
    m_text = m_textEdit->plainText();
    if (m_text.size() > kTextCutLength) {
        m_text.truncate(kTextCutLength);
        // Clearing the flag keeps the message through the extra run of this slot that putText sets
        // off. That run finds a text that is short enough, sets the flag again and, if the text
        // fits, emits the change, which is why this branch returns without emitting. A text of 130
        // characters comes back as 100.
        m_keepMessage = false;
        showError(text("inpute too long text ,auto cut off 100 char. "));
        putText(m_text);
        return;
    }
    if (!fitsInPreview()) {
        m_keepMessage = false;
        // Characters are dropped from the end one at a time, with a new measurement after each, so
        // the longest beginning that fits is kept. The box may move on the last step.
        showError(text("out of range can't input. "));
        // Ends at the empty text, which always fits.
        while (!m_text.isEmpty() && !fitsInPreview())
            m_text.chop(1);
        putText(m_text);
        return;
    }
    // An ordinary edit clears an old message; the run that follows a cut leaves it on show and
    // rearms the flag for the next edit.
    if (m_keepMessage)
        hideError();
    else
        m_keepMessage = true;
    emitChange();
}

void TextEditWindow::on_okBtn_clicked()
{
    if (!fitsInPreview() || !sceneDocument() || !sceneDocument()->engine())
        return;
    // The timer and the id are set before the request goes out, so an answer that arrives during
    // the emit finds both in place. Pressing OK again restarts the wait and replaces the id, and
    // an answer to the earlier request no longer matches.
    m_wordCheckTimer->start();
    m_pendingTaskId = QString::fromStdString(pubfunc::createGUID());
    sceneDocument()->engine()->sigCheckFilterWord.emit(m_pendingTaskId.toStdString(), m_text.toStdWString());
}

void TextEditWindow::on_FilterWordResult(std::string taskId, bool bValid)
{
    logInfo("TextEditWindow::on_FilterWordResult");
    // Results reach this window through the scene's signal whatever request they belong to, so
    // those with another id, or arriving when none is pending, are ignored.
    if (m_pendingTaskId.isEmpty() || QString::fromStdString(taskId) != m_pendingTaskId)
        return;
    m_wordCheckTimer->stop();
    m_pendingTaskId.clear();
    // An empty text is refused even when the filter accepts it.
    if (bValid && !m_text.isEmpty()) {
        confirm();
        return;
    }
    showError(text("content is not valid."));
}

void TextEditWindow::on_checkWordTimeOut()
{
    logInfo("TextEditWindow::on_checkWordTimeOut");
    // The window stays open with the text unconfirmed, and OK can be pressed again for a new
    // check.
    showError(text("can not check word is valid."));
}

void TextEditWindow::on_cancelBtn_clicked()
{
    close();
}
