#pragma once
// Shared pieces of the rich-text tests: the generated test pictures
// (":/test/..."), a clock the test moves by hand, and a host that calls the
// widget's default handlers back as the rich-text control does.

#include "gifpool.h"
#include "richtextedit.h"

#include <QImage>

#include <gtest/gtest.h>
#include <QObject>
#include <QString>
#include <QStringList>

class QMimeData;

namespace richtexttest {

// Registers the binary resource file named by RICHTEXT_TEST_PICTURES.
bool registerTestPictures();

// Colours of the generated pictures (makepictures.py's palette).
const QRgb kRed = qRgb(220, 40, 40);
const QRgb kGreen = qRgb(40, 170, 60);
const QRgb kBlue = qRgb(40, 90, 220);

// Base of the suites that use the generated pictures.
class PicturesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(registerTestPictures()); }
};

// ":/test/<name>".
QString picture(const char* name);

// Milliseconds that move only when the test says so.
class ManualClock {
public:
    explicit ManualClock(quint32 startMs = 1000) : m_nowMs(startMs) {}
    GifPool::Clock clock() { return [this] { return m_nowMs; }; }
    void advance(quint32 ms) { m_nowMs += ms; }
    quint32 now() const { return m_nowMs; }

private:
    quint32 m_nowMs;
};

// The widget with its protected hooks open to the tests.
class TestRichTextEdit : public RichTextEdit {
public:
    using RichTextEdit::canInsertFromMimeData;
    using RichTextEdit::insertFromMimeData;
    using RichTextEdit::on_delayDeleteGif;
    using RichTextEdit::on_updateGif;
};

// Wires the widget's event signals to its default handlers.
void hostDefaultHandling(RichTextEdit* edit);

// The colour in the middle of an image.
QRgb centre(const QImage& image);

// The strings of the widget's own format ("MIME/TextEdit") in the data.
QStringList mimeItems(const QMimeData* mime);

} // namespace richtexttest
