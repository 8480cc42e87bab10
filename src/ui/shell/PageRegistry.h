#pragma once

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace hv {

struct PageContext;

// How the frame places a page below the title block.
enum class PageArea {
    Scroll,     // inside the page scroll, inset 24, at most 1500 wide and centred
    WideScroll, // inside the page scroll, inset 24, as wide as the window
    OwnView,    // no page scroll: inset 24, at most 1500 wide, the full height; the page scrolls its own list
    OneView,    // the page is one list view whose header holds its cards (LazyRowView::setHeaderWidget):
                // the whole area, the view keeps the inset and width itself and scrolls as one
    Fill,       // no page scroll: inset 20, the whole area
};

// One page of the workflow window: its id, its place in the sidebar, the title block's texts and
// how to make and place its view.
struct PageEntry
{
    QString id;
    int sidebarGroup = 0; // 1 or 2; 0 for a page that has no sidebar entry
    QString label;        // the sidebar label, also the page title
    QString symbol;       // the sidebar symbol
    QString eyebrow;
    QString subtitle;
    // The view's name (its object name). Ids with the same view share one page: switching
    // between them keeps the page on screen ("copywrite" and "parody").
    QString view;
    PageArea area = PageArea::Scroll;
    std::function<QWidget *(const PageContext &)> make;
};

// Every page of the workflow window, by id. The frame knows no page: it shows the entry's texts in
// the sidebar and title block and places the widget the entry makes.
//
// To replace a page, write its class under src/ui/creation/, src/ui/daily/ or src/ui/release/ with
// the same name and constructor as the one it replaces; nothing else changes. To add a page, write
// its class and add its row to the table in PageRegistry.cpp; a page with a long list of its own
// takes PageArea::OwnView and scrolls its view itself. A page reaches the rest of the window only
// through its PageContext.
namespace PageRegistry {

// Every page, sidebar pages in sidebar order first.
const QList<PageEntry> &pages();
// The page of this id (ids compare as exact strings), or null.
const PageEntry *find(const QString &id);
// The page shown for an id: its own, and the TXT-folder page ("files") for any unknown id.
const PageEntry &route(const QString &id);

// The title block for an id; an unknown id gets the creative eyebrow, "批量流水线" and the
// subtitle of "original".
struct Hero
{
    QString eyebrow;
    QString title;
    QString subtitle;
};
Hero hero(const QString &id);

} // namespace PageRegistry

} // namespace hv
