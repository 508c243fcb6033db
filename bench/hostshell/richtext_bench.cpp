// The rich-text widget on Qt's offscreen platform: appending chat lines with
// one animated picture each, and one animation tick with 100 animated
// pictures in view (the pass and the repaint it asks for).
#include "gifpool.h"
#include "richtextedit.h"

#include <QApplication>
#include <QResource>
#include <QScrollBar>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

// Makes the animation pass callable from outside, so that a benchmark can run it directly instead
// of waiting for the timer.
class BenchEdit : public RichTextEdit {
public:
    using RichTextEdit::on_updateGif;
};

void appendLine(RichTextEdit& edit, int i, const QString& pictureName)
{
    UIRichTextCursor cursor = edit.richTextCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    // The first line goes into the block an empty document already has; a new block here would
    // leave a blank line on top.
    if (i > 0)
        cursor.insertBlock();
    QTextCharFormat nameFormat;
    nameFormat.setForeground(QColor(90, 156, 239));
    cursor.insertText(QString("viewer%1: ").arg(i), nameFormat);
    cursor.insertPlainText(QStringLiteral("what a great play, again please "));
    QTextImageFormat format;
    format.setName(QStringLiteral(":/test/face.gif"));
    cursor.insertImage(format, pictureName);
    cursor.endEditBlock();
}

// Each round fills a new widget, so the document always grows from empty to 1000 lines, and
// creating and showing the widget counts too.
void BM_AppendChatLineWithPicture(benchmark::State& state)
{
    const int lines = 1000;
    for (auto _ : state) {
        BenchEdit edit;
        edit.resize(400, 600);
        edit.show();
        for (int i = 0; i < lines; ++i) {
            appendLine(edit, i, QStringLiteral("[e%1]").arg(i % 63));  // an emotion table's worth of names
            edit.scrollToBottom();
        }
        // Stays inside the timed loop so that layout and painting still pending are paid for by
        // the lines that caused them.
        QApplication::processEvents();
        benchmark::DoNotOptimize(edit.verticalScrollBar()->maximum());
    }
    state.SetItemsProcessed(state.iterations() * lines);
    // The rate is lines per second over all rounds, and kInvert turns it into seconds per line:
    // 1000 lines in 200 ms give 5000 per second, shown as 200 microseconds.
    state.counters["time_per_line"] = benchmark::Counter(
        lines, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AppendChatLineWithPicture)->Unit(benchmark::kMillisecond);

void BM_AnimationTickWith100VisiblePictures(benchmark::State& state)
{
    const bool distinct = state.range(0) != 0;
    const bool paint = state.range(1) != 0;
    BenchEdit edit;
    quint32 nowMs = 1000;
    // The pool reads its time from nowMs, which only the loop below moves on, so each pass sees
    // the same step however long it takes to run.
    edit.gifPool()->setClock([&] { return nowMs; });
    // Leaves the direct calls below as the source of passes. The timer is found by its object
    // name, so renaming it in the widget means changing it here as well.
    edit.findChild<QTimer*>("animationTimer")->stop();
    edit.resize(800, 600);
    edit.show();
    UIRichTextCursor cursor = edit.richTextCursor();
    for (int line = 0; line < 10; ++line) {
        if (line > 0)
            cursor.insertBlock();
        cursor.insertPlainText(QString("viewer%1: ").arg(line));
        for (int i = 0; i < 10; ++i) {
            QTextImageFormat format;
            format.setName(QStringLiteral(":/test/anim50.gif"));
            cursor.insertImage(format, distinct ? QString("[p%1]").arg(line * 10 + i) : QStringLiteral("[wx]"));
            cursor.insertPlainText(QStringLiteral(" "));
        }
    }
    // Gets the first layout and paint done before the timing starts.
    QApplication::processEvents();
    for (auto _ : state) {
        nowMs += 100;
        edit.on_updateGif();
        if (paint)
            QApplication::processEvents();  // paints what the pass marked
    }
    // Handles outside the timing what the passes left pending when the repaint wasn't measured.
    QApplication::processEvents();
    state.SetLabel(QString("%1%2")
                       .arg(distinct ? "100 pictures, 100 names" : "100 copies of one picture")
                       .arg(paint ? ", with the repaint" : ", the pass alone")
                       .toStdString());
}
// The first argument chooses distinct names, the second the repaint within the timed loop.
BENCHMARK(BM_AnimationTickWith100VisiblePictures)
    ->Args({1, 1})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the QApplication, whose constructor picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The :/test/ pictures come from this resource file, so it must be registered before a
    // benchmark inserts them.
    if (!QResource::registerResource(QStringLiteral(RICHTEXT_BENCH_PICTURES))) {
        fprintf(stderr, "cannot register %s\n", RICHTEXT_BENCH_PICTURES);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
