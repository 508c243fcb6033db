#pragma once
// The settings of a text layer: the text, its font family and size, bold,
// italic, underline and colour, each shown at once in the preview. The text
// box stays inside the preview: a change that would push it past the right
// or bottom edge moves it left or up, and one that cannot fit at all is
// refused with a message. The fit is measured as the layer draws itself,
// at the preview's scale of the canvas. OK asks the platform's keyword
// filter and confirms only a text it accepts. GUI thread.

#include "fontcolorwindow.h"
#include "fontinfoconfig.h"
#include "layersettingwindow.h"
#include "scenetextrules.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <functional>
#include <string>

class QTimer;
class UIButtonControl;
class UIComboBoxControl;
class UILabelControl;
class UITextEditControl;
struct TextLayerData;

class TextEditWindow : public LayerSettingWindow {
    Q_OBJECT
public:
    explicit TextEditWindow(QWidget* parent = nullptr);
    ~TextEditWindow() override;

    static UIBaseWindow* creatorOfTextEditWindow(UIBaseWindow* parent);
    static TextEditWindow* create(UIBaseWindow* parent);

    // Takes a text record whose layer is in `scene`'s preview and shows it;
    // otherwise closes the window. False when it did not take the record.
    bool setData(BasicLayerData* data, SceneDocument* scene);

    // How long OK waits for the keyword filter.
    static constexpr int kWordCheckTimeoutMs = 2000;
    // The scene's limit on a text.
    static constexpr int kMaxTextLength = scenetext::kMaxTextChars;
    // Texts that arrive longer than this are cut.
    static constexpr int kTextCutLength = 100;

    const FontInfoConfig& config() const { return m_config; }
    QString pendingTaskId() const { return m_pendingTaskId; }
    FontColorWindow* colorWindow() const { return m_colorWindow; }

signals:
    void fontOrColorChanged(FontInfoConfig config, QString text);
    void geometryChanged(QRectF rc);

public slots:
    void on_buttonFontColor_clicked();
    void on_colorSelected(QColor color);
    void on_buttonFontBold_clicked();
    void on_buttonFontItalic_clicked();
    void on_buttonFontUnderline_clicked();
    void on_textedite_textChanged();
    void on_fontNamesCombobox_currentIndexChanged(int index);
    void on_fontHeightCombobox_currentIndexChanged(int index);
    void on_okBtn_clicked();
    void on_cancelBtn_clicked();
    void on_checkWordTimeOut();
    void on_FilterWordResult(std::string taskId, bool bValid);

protected:
    void ui_setup() override;
    void onOk() override { on_okBtn_clicked(); }
    void onCancel() override { on_cancelBtn_clicked(); }

private:
    TextLayerData* textRecord() const;
    // False when the record's text in the config font cannot stay inside
    // the preview; moves the box left or up when that is enough.
    bool fitsInPreview();
    // Applies `change` to the config font; refused, it is undone, `undo`
    // puts the control back and the message shows.
    bool changeFont(const std::function<void(QFont&)>& change, const std::function<void()>& undo);
    // A family or size chosen in `combo`; refused, the combo shows `current` again.
    void chooseFontEntry(UIComboBoxControl* combo, int index, int& current, const std::function<void(QFont&)>& change);
    void onStyleButton(UIButtonControl* button, bool (QFont::*get)() const, void (QFont::*set)(bool));
    void showError(const QString& text);
    void hideError();
    void putText(const QString& text);
    void emitChange();
    // The family list opens wide enough for its longest name, on its screen.
    void widenFamilyList();

    FontInfoConfig m_config;
    QPointer<FontColorWindow> m_colorWindow;
    UIComboBoxControl* m_fontNames = nullptr;
    UIComboBoxControl* m_fontHeights = nullptr;
    UITextEditControl* m_textEdit = nullptr;
    UIButtonControl* m_colorButton = nullptr;
    UIButtonControl* m_boldButton = nullptr;
    UIButtonControl* m_italicButton = nullptr;
    UIButtonControl* m_underlineButton = nullptr;
    UILabelControl* m_errorLabel = nullptr;
    QList<QString> m_families;
    QList<int> m_sizes;
    int m_familyIndex = -1;
    int m_sizeIndex = -1;
    bool m_keepMessage = true;
    QTimer* m_wordCheckTimer = nullptr;
    QString m_pendingTaskId;
    // The edited text and box; the record keeps what Cancel restores.
    QString m_text;
    QRectF m_geometry;
};
