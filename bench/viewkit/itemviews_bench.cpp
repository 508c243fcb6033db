// Scrolling a list of 10,000 rows: the time of one scroll step (a row, a
// wheel notch, a page), with and without painting what the view then shows,
// and the cost of giving the list its model. Beside the row and page steps,
// Qt's own QListView over the same model, at the same size and by the same
// pixels, as the yardstick. Part of viewkit_bench, whose main makes the
// application object.
#include "uilistcontrol.h"
#include "uiscrollbarcontrol.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 10000;
constexpr int kViewWidth = 300;
constexpr int kViewHeight = 480;
// The height of the list's default item, and so of one row step.
constexpr int kRowHeight = 24;

QStandardItemModel* modelOf(int rows)
{
    auto* model = new QStandardItemModel;
    for (int i = 0; i < rows; ++i)
        model->appendRow(new QStandardItem(QStringLiteral("Viewer %1 sent a gift to the room").arg(i)));
    return model;
}

// A list in a scene, sized and filled, with its scroll range in place.
struct ListScene {
    QGraphicsScene scene;
    UIListControl* list = new UIListControl;

    explicit ListScene(int rows)
    {
        scene.addItem(list);
        list->resize(kViewWidth, kViewHeight);
        list->setModel(modelOf(rows));
        QCoreApplication::processEvents();
    }
};

// The next value of a bar stepped by `step` to its end and back.
template <typename Value>
Value nextValue(Value value, Value maximum, Value step, Value& direction)
{
    Value next = value + direction * step;
    if (next > maximum || next < 0) {
        direction = -direction;
        next = value + direction * step;
    }
    return next;
}

// One step of `step` pixels per iteration, down to the end and back up.
void scrollSteps(benchmark::State& state, qreal step, bool paint)
{
    ListScene view(kRows);
    UIScrollBarControl* bar = view.list->scrollBar();
    QImage target(kViewWidth, kViewHeight, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    qreal direction = 1;
    for (auto _ : state) {
        bar->setValue(nextValue(bar->value(), bar->maximum(), step, direction));
        if (paint)
            view.scene.render(&painter, QRectF(), QRectF(0, 0, kViewWidth, kViewHeight));
    }
    state.counters["steps/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The same steps on a shown QListView over the same model, scrolled by
// pixels as ours; like ours, nothing is painted. Argument 0: its rows as its
// delegate measures them (Qt's default); 1: every row 24 high, as ours, by
// a size hint on each item.
void qListViewSteps(benchmark::State& state, int step)
{
    QStandardItemModel* model = modelOf(kRows);
    if (state.range(0) == 1) {
        for (int i = 0; i < kRows; ++i)
            model->item(i)->setSizeHint(QSize(kViewWidth, kRowHeight));
    }
    QListView view;
    view.setModel(model);
    model->setParent(&view);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.resize(kViewWidth, kViewHeight);
    view.show();
    QCoreApplication::processEvents();
    QScrollBar* bar = view.verticalScrollBar();
    int direction = 1;
    for (auto _ : state)
        bar->setValue(nextValue(bar->value(), bar->maximum(), step, direction));
    state.counters["steps/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ListScrollRow(benchmark::State& state)
{
    scrollSteps(state, kRowHeight, false);
}
BENCHMARK(BM_ListScrollRow)->Unit(benchmark::kMicrosecond);

void BM_QListViewScrollRow(benchmark::State& state)
{
    qListViewSteps(state, kRowHeight);
}
BENCHMARK(BM_QListViewScrollRow)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ListScrollWheelNotch(benchmark::State& state)
{
    scrollSteps(state, 40, false);
}
BENCHMARK(BM_ListScrollWheelNotch)->Unit(benchmark::kMicrosecond);

void BM_ListScrollPage(benchmark::State& state)
{
    scrollSteps(state, kViewHeight, false);
}
BENCHMARK(BM_ListScrollPage)->Unit(benchmark::kMicrosecond);

void BM_QListViewScrollPage(benchmark::State& state)
{
    qListViewSteps(state, kViewHeight);
}
BENCHMARK(BM_QListViewScrollPage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// With the repaint of the list's area (offscreen raster), as a user sees it.
void BM_ListScrollRowPainted(benchmark::State& state)
{
    scrollSteps(state, kRowHeight, true);
}
BENCHMARK(BM_ListScrollRowPainted)->Unit(benchmark::kMicrosecond);

void BM_ListScrollPagePainted(benchmark::State& state)
{
    scrollSteps(state, kViewHeight, true);
}
BENCHMARK(BM_ListScrollPagePainted)->Unit(benchmark::kMicrosecond);

// Giving a sized list its model of 10,000 rows, until its scroll bar is set.
void BM_ListSetModel(benchmark::State& state)
{
    QGraphicsScene scene;
    auto* list = new UIListControl;
    scene.addItem(list);
    list->resize(kViewWidth, kViewHeight);
    for (auto _ : state) {
        state.PauseTiming();
        QStandardItemModel* model = modelOf(kRows);
        state.ResumeTiming();
        list->setModel(model);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ListSetModel)->Unit(benchmark::kMillisecond);

} // namespace
