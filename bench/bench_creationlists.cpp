// The long lists of the creation pages with 10,000 items: the Kugou song list (row widgets only in
// view) and the theme grid (painted cards). Times filling the model, showing the first screen,
// scrolling to the end and a one-row change; prints the median of a few rounds and the live rows.
#include "BenchSupport.h"
#include "app/AppModel.h"
#include "base/AppIdentity.h"
#include "ui/creation/InspirationGrid.h"
#include "ui/creation/LazyRowView.h"
#include "ui/creation/ReferenceRow.h"
#include "ui/models/InspirationListModel.h"
#include "ui/models/ReferenceSongListModel.h"
#include "ui/shell/Theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTextStream>
#include <algorithm>

using namespace hv;

namespace {
// Times two long creation lists by pairing an untimed reset with a timed action, both ending in
// settle so that layout and painting fall inside the step that caused them. main builds the songs
// and themes once and feeds them to one shared AppModel. The song list is measured and deleted
// before the grid is made. In each section the order matters: the fill step leaves the list full
// for the scroll step, which leaves it at its end for the toggles.
qint64 medianMicros(const std::function<void()> &setup, const std::function<void()> &run)
{
    QList<qint64> rounds;
    for (int i = 0; i < bench::rounds(5); ++i) {
        setup();
        QElapsedTimer t;
        t.start();
        run();
        // Integer division drops the rest, so 1,999 ns counts as 1 us.
        rounds << t.nsecsElapsed() / 1000;
    }
    return bench::median(rounds);
}

// Work posted by one pass of the event loop can run in the next, hence several passes. repaint()
// then paints at once rather than queueing, so the caller's timer includes the drawing.
void settle(QWidget *view)
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    view->repaint();
}
} // namespace

int main(int argc, char *argv[])
{
    bench::readQuick(argc, argv);
    const bench::ScratchHome home;
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(identity::organization);
    QCoreApplication::setApplicationName(identity::application);
    applyTheme(app);

    QList<ReferenceSong> songs;
    QList<Inspiration> themes;
    const int items = bench::sized(10000);
    for (int i = 0; i < items; ++i) {
        // The id is the index padded with zeros to 32 digits, so each song has its own. Singers
        // repeat after 50 songs: songs 3 and 53 share one.
        songs.append({QStringLiteral("%1").arg(i, 32, 10, QChar(u'0')), QStringLiteral("夜色温柔第%1首").arg(i),
                      QStringLiteral("歌手%1").arg(i % 50)});
        // The last field is true for themes 0, 4, 8 and so on, one in four.
        themes.append({QStringLiteral("t%1").arg(i), QStringLiteral("主题 %1").arg(i), QStringLiteral("城市的夜色与心事 %1").arg(i),
                       QStringLiteral("种子 %1").arg(i), i % 4 == 0});
    }
    AppModel model;
    QTextStream out(stdout);
    out << items << " items; median of " << bench::rounds(5) << " rounds (us)\n";

    {
        LazyRowView *list = referenceList(model, ReferenceSongListModel::shown(model, &app));
        list->resize(800, 330);
        list->show();
        // Emptying the list is left out of the time and makes each round fill from nothing. The
        // last round leaves the songs in place, which the next two steps need.
        const qint64 fill = medianMicros([&] { model.setReferences({}); settle(list); },
                                         [&] { model.setReferences(songs); settle(list); });
        // Without going back to the top first, a second round would set the scroll bar to the
        // value it already has and measure nothing.
        const qint64 scroll = medianMicros([&] { list->verticalScrollBar()->setValue(0); settle(list); }, [&] {
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
            settle(list);
        });
        int mark = 0;
        const qint64 toggle = medianMicros([] {}, [&] {
            // Cycles through the last three songs, with 10,000 items 9999, 9998, 9997 and 9999
            // again. The list still stands at its end, so the changed row is in the part being
            // shown.
            model.toggleReferenceSelection(songs[items - 1 - (mark++ % 3)]);
            settle(list);
        });
        out << "Kugou song list: fill + first screen " << fill << ", scroll to end " << scroll << ", mark a row "
            << toggle << "; live rows " << list->liveRowCount() << '\n';
        // The list was made on the heap and has no parent here, so it is deleted by hand, while
        // the model it was built on still exists.
        delete list;
    }
    {
        InspirationGrid grid(model, new InspirationListModel(model, -1, &app));
        grid.resize(800, 360);
        grid.show();
        const qint64 fill = medianMicros([&] { model.setInspirations({}); settle(&grid); },
                                         [&] { model.setInspirations(themes); settle(&grid); });
        const qint64 scroll = medianMicros([&] { grid.verticalScrollBar()->setValue(0); settle(&grid); }, [&] {
            grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
            settle(&grid);
        });
        int n = 0;
        const qint64 toggle = medianMicros([] {}, [&] {
            // As with the songs, the last three themes take turns because the scroll step left the
            // grid at its end.
            model.toggleInspiration(themes[items - 1 - (n++ % 3)]);
            settle(&grid);
        });
        out << "theme grid: fill + first screen " << fill << ", scroll to end " << scroll << ", select a card " << toggle
            << "; child widgets " << grid.viewport()->findChildren<QWidget *>().size() << '\n';
    }
    return 0;
}
