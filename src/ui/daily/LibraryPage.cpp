/*
 * Shows the local songs as a grid of cards and lets the user select versions to play, release,
 * mark or delete. PageState holds the selection, search text and message; the page changes them
 * there and reacts to the change signals. reloadSongs() builds the filtered songs anew, refresh()
 * updates only counts, buttons and message, and the grid remakes its cards when the selection,
 * playback or release jobs change. Actions start from selectedTracks() and report through the
 * library message.
 */
#include "ui/daily/LibraryPage.h"
#include "app/AppModel.h"
#include "base/Errors.h"
#include "release/model/FanqieUploadManager.h"
#include "ui/creation/LazyRowView.h"
#include "ui/release/ReleaseAccountPicker.h"
#include "ui/shell/Desktop.h"
#include "ui/shell/PageContext.h"
#include "ui/shell/PageState.h"
#include "ui/shell/SymbolIcon.h"
#include "ui/shell/Theme.h"
#include "ui/shell/ViewPieces.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

namespace hv {

namespace {

// The object name has to be Latin-1. A null role leaves the button in its default style.
QPushButton *button(const QString &text, const char *name, const char *role)
{
    auto *b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(name));
    if (role)
        setRole(b, role);
    return b;
}

void setSymbol(QPushButton *b, const QString &symbol, int size)
{
    // The name is kept as a property because it cannot be read back from the icon.
    b->setProperty("symbol", symbol);
    b->setIcon(symbolIcon(symbol, Theme::mint(), size));
    b->setIconSize(QSize(size, size));
}

} // namespace

// Gives a song's id and title by role; the cards do not use it, as they take the whole song
// through item().
QVariant LibrarySongModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::UserRole)
        return item(index.row()).id;
    if (role == Qt::DisplayRole)
        return item(index.row()).title;
    return {};
}

// Builds the widgets, connects the signals and only then fills the page. reloadSongs() must come
// last, because refresh() writes to labels and buttons that header() creates.
LibraryPage::LibraryPage(const PageContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_songs(new LibrarySongModel(this))
{
    // The panel above the cards is the grid's header: the page scrolls as one.
    auto *top = new QWidget;
    auto *l = new QVBoxLayout(top);
    l->setContentsMargins(0, 0, 0, 14 - 7); // the cards' own spacing makes up the rest of 14
    l->setSpacing(14);
    l->addWidget(header());
    m_empty = emptyState(QStringLiteral("成品库暂无本地音频。生成并保存歌曲后，或将已有成品放入当前成品目录，再点“刷新成品库”。"));
    m_empty->setObjectName(QStringLiteral("libraryEmpty"));
    l->addWidget(m_empty);

    m_grid = new LazyRowView([this](const QModelIndex &index) { return makeCard(m_songs->item(index.row())); },
                             [](const QModelIndex &) { return 150; });
    m_grid->setObjectName(QStringLiteral("libraryGrid"));
    m_grid->setColumnWidth(340);
    m_grid->setSpacing(7); // 14 between cards
    m_grid->setModel(m_songs);
    m_grid->setHeaderWidget(top);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(m_grid);

    PageState &state = m_context.state;
    AppModel &app = m_context.app;
    FanqieUploadManager &manager = m_context.fanqie();
    // The songs are made again from the records and the disk only when a record that lists or may
    // list a version changes: a record in generation, with no audio file yet, changes often and lists
    // nothing here.
    const AppModel::GenerationRecordStore &store = app.recordStore();
    // The second test catches a record that has just lost its audio files: its card is still shown
    // and has to go, though the record itself no longer lists anything.
    const auto listsHere = [this, &store](qsizetype row) {
        const GenerationRecord &r = store.at(row);
        return !r.audioFiles.isEmpty() || m_trackRecords.contains(r.id);
    };
    for (auto signal : {&StoreBase::rowChanged, &StoreBase::rowInserted})
        connect(&store, signal, this, [this, listsHere](qsizetype row) {
            if (listsHere(row))
                reloadSongs();
        });
    // The record can be read only while it is still in the store, so the answer is kept for
    // rowRemoved, when the songs can be built without it.
    connect(&store, &StoreBase::rowAboutToBeRemoved, this, [this, listsHere](qsizetype row) { m_removalListed = listsHere(row); });
    connect(&store, &StoreBase::rowRemoved, this, [this] {
        // Reads the flag and clears it in one step, so one removal causes at most one reload.
        if (std::exchange(m_removalListed, false))
            reloadSongs();
    });
    connect(&store, &StoreBase::reloaded, this, &LibraryPage::reloadSongs);
    connect(&state, &PageState::discoveredRecordsChanged, this, &LibraryPage::reloadSongs);
    connect(&state, &PageState::librarySearchChanged, this, &LibraryPage::reloadSongs);
    // Selection, message and working state do not change which songs are listed, so the cheaper
    // refresh() is enough.
    connect(&state, &PageState::selectedLibraryIDsChanged, this, &LibraryPage::refresh);
    connect(&state, &PageState::libraryMessageChanged, this, &LibraryPage::refresh);
    connect(&manager, &FanqieUploadManager::isWorkingChanged, this, &LibraryPage::refresh);
    // What the cards show beyond their song: the selection, the preview and the released marks.
    for (auto signal : {&PageState::selectedLibraryIDsChanged})
        connect(&state, signal, m_grid, &LazyRowView::remakeRows);
    connect(&app, &AppModel::playingPathChanged, m_grid, &LazyRowView::remakeRows);
    for (auto signal : {&FanqieUploadManager::jobsChanged, &FanqieUploadManager::selectedAccountIDChanged}) {
        // Connected ahead of remakeRows on purpose: Qt calls slots in the order of connection, so
        // the remade cards find the released set marked stale and have it built again.
        connect(&manager, signal, this, [this] { m_releasedKnown = false; });
        connect(&manager, signal, m_grid, &LazyRowView::remakeRows);
    }
    reloadSongs();
}

// Builds the panel above the cards and stores the widgets that refresh() updates. The buttons are
// wired here; their enabled state and the counts are set later.
QWidget *LibraryPage::header()
{
    PageState &state = m_context.state;
    auto *panel = new Surface;
    QVBoxLayout *l = panel->content();
    l->setSpacing(15);
    auto *top = new QHBoxLayout;
    top->addWidget(sectionTitle(QStringLiteral("本机成品"), QStringLiteral("选择发行歌曲")));
    top->addStretch(1);
    QPushButton *rescan = button(QStringLiteral("刷新成品库"), "refreshLibrary", "tinted");
    connect(rescan, &QPushButton::clicked, &state, &PageState::refreshLibrary);
    top->addWidget(rescan);
    l->addLayout(top);

    auto *find = new QHBoxLayout;
    find->setSpacing(14);
    // Starts with the search already in the page state, so the field agrees with the list even
    // when the page is built after a search was entered.
    auto *search = new QLineEdit(state.librarySearch());
    search->setObjectName(QStringLiteral("librarySearch"));
    search->setPlaceholderText(QStringLiteral("搜索歌名或文件名"));
    // Typing only changes the page state; its signal then leads to reloadSongs().
    connect(search, &QLineEdit::textChanged, &state, &PageState::setLibrarySearch);
    find->addWidget(search, 1);
    find->addWidget(plainLabel(QStringLiteral("发行账号"), textFont(TextStyle::Subheadline), "ink"));
    find->addWidget(new ReleaseAccountPicker(m_context));
    l->addLayout(find);

    m_counts = plainLabel(QString(), textFont(TextStyle::Caption), "muted");
    m_counts->setObjectName(QStringLiteral("libraryCounts"));
    l->addWidget(m_counts);
    auto *actions = new QHBoxLayout;
    m_selectVisible = button(QStringLiteral("全选当前结果"), "selectVisible", "tinted");
    m_clear = button(QStringLiteral("清空选择"), "clearSelection", "tinted");
    m_release = button(QStringLiteral("启动发行"), "launchRelease", nullptr);
    m_delete = button(QStringLiteral("删除所选"), "deleteSelection", "destructive");
    m_mark = button(QStringLiteral("标记所选已发行"), "markReleased", "primary");
    for (QPushButton *b : {m_selectVisible, m_clear, m_release, m_delete, m_mark})
        actions->addWidget(b);
    actions->addStretch(1);
    l->addLayout(actions);
    connect(m_selectVisible, &QPushButton::clicked, this, [this] {
        // Starts from the present selection, so versions chosen earlier and now hidden by the
        // search stay selected. With 2 hidden ones selected and 3 in the result, 5 are selected
        // afterwards.
        StringSet ids = m_context.state.selectedLibraryIDs();
        for (const LibraryTrack &t : std::as_const(m_filtered))
            ids.insert(t.id());
        m_context.state.setSelectedLibraryIDs(ids);
    });
    connect(m_clear, &QPushButton::clicked, this, [this] { m_context.state.setSelectedLibraryIDs({}); });
    connect(m_delete, &QPushButton::clicked, this, &LibraryPage::deleteSelection);
    connect(m_release, &QPushButton::clicked, this, &LibraryPage::launchRelease);
    connect(m_mark, &QPushButton::clicked, this, &LibraryPage::markReleased);

    m_message = plainLabel(QString(), textFont(TextStyle::Caption), "mint");
    m_message->setObjectName(QStringLiteral("libraryMessage"));
    m_message->setWordWrap(true);
    l->addWidget(m_message);
    return panel;
}

// Builds a card from the state of this moment. A card is not updated in place: a change of
// selection, playback or releases has the grid make it again, so the handlers may capture plain
// values.
QWidget *LibraryPage::makeCard(const LibrarySong &song)
{
    PageState &state = m_context.state;
    AppModel &app = m_context.app;
    const StringSet &selected = state.selectedLibraryIDs();
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("song:") + song.id);
    setRole(card, "songCard");
    auto *l = new QVBoxLayout(card);
    l->setContentsMargins(15, 15, 15, 15);
    l->setSpacing(10);

    QStringList trackIDs;
    for (const LibraryTrack &t : song.tracks)
        trackIDs << t.id();
    // Counts among the versions on this card only. A search that matches one file name leaves the
    // song's other versions off the card, and they are neither counted here nor selected by the
    // title button.
    const qsizetype count = std::count_if(trackIDs.begin(), trackIDs.end(), [&](const QString &id) { return selected.contains(id); });

    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    if (!song.tracks.isEmpty()) {
        auto *cover = new QLabel;
        cover->setObjectName(QStringLiteral("cover"));
        cover->setPixmap(LibraryCatalogue::artifactCover(song.tracks.first().path));
        cover->setFixedSize(56, 56);
        head->addWidget(cover);
    }
    QPushButton *whole = button(song.title, "selectSong", "borderless");
    whole->setAccessibleName(QStringLiteral("选择整首 ") + song.title);
    whole->setFont(textFont(TextStyle::Headline, QFont::DemiBold));
    whole->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::ink())));
    // Of two versions, none selected gives the empty square, one the minus sign and both the check
    // mark.
    setSymbol(whole, count == 0 ? QStringLiteral("square")
                     : count == trackIDs.size() ? QStringLiteral("checkmark.square.fill")
                                                : QStringLiteral("minus.square.fill"),
              20);
    // Captures ids by value, since the song parameter is gone when the click comes; the page state
    // is captured by reference because it lives outside the card. A partly selected song is
    // completed first: from one of two, a click selects both and the next click clears both.
    connect(whole, &QPushButton::clicked, this, [&state, trackIDs, count] {
        StringSet ids = state.selectedLibraryIDs();
        for (const QString &id : trackIDs)
            count == trackIDs.size() ? void(ids.remove(id)) : void(ids.insert(id));
        state.setSelectedLibraryIDs(ids);
    });
    head->addWidget(whole);
    head->addStretch(1);
    head->addWidget(plainLabel(shortDateTime(song.createdAt), textFont(TextStyle::Caption), "muted"));
    head->addWidget(plainLabel(QStringLiteral("%1 个版本").arg(song.tracks.size()), textFont(TextStyle::Caption), "muted"));
    l->addLayout(head);

    // Looked up once per card; the set itself is shared by all cards.
    const QSet<QString> &releasedIDs = releasedTracks();
    const auto released = [&](const LibraryTrack &t) { return releasedIDs.contains(t.id()); };
    auto *versions = new QHBoxLayout;
    versions->setSpacing(10);
    const OptionalString &playing = app.playingPath();
    for (const LibraryTrack &t : song.tracks) {
        const QString id = t.id();
        // Versions are counted from zero internally and from one on screen, so version 0 is
        // labelled 1.
        QPushButton *chip = button(QStringLiteral("版本 %1").arg(t.version + 1) + (released(t) ? QStringLiteral(" · 已发行") : QString()),
                                   "versionChip", "tinted");
        chip->setProperty("trackID", id);
        chip->setStyleSheet(QStringLiteral("padding: 4px 8px;"));
        setSymbol(chip, selected.contains(id) ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"), 14);
        connect(chip, &QPushButton::clicked, this, [&state, id] {
            // Reads the selection at the time of the click and flips only this version, leaving
            // every other choice as it is.
            StringSet ids = state.selectedLibraryIDs();
            ids.contains(id) ? void(ids.remove(id)) : void(ids.insert(id));
            state.setSelectedLibraryIDs(ids);
        });
        versions->addWidget(chip);
        // Playback is recognised by path, so only the version being played offers the pause label.
        QPushButton *play = button(playing && *playing == t.path ? QStringLiteral("暂停") : QStringLiteral("播放"), "play",
                                   "borderless");
        play->setProperty("trackID", id);
        play->setFont(textFont(TextStyle::Caption));
        play->setStyleSheet(QStringLiteral("padding: 4px 4px;"));
        // A copy for the handler, because the loop's reference does not outlive this function.
        const QString path = t.path;
        connect(play, &QPushButton::clicked, this, [&app, path] { app.togglePlayback(path); });
        versions->addWidget(play);
    }
    versions->addStretch(1);
    l->addLayout(versions);
    if (!song.tracks.isEmpty()) {
        // On a line of its own: in a 340-wide card the versions take the whole row.
        auto *tail = new QHBoxLayout;
        tail->addStretch(1);
        QPushButton *reveal = button(QStringLiteral("定位文件"), "reveal", "borderless");
        reveal->setFont(textFont(TextStyle::Caption));
        reveal->setStyleSheet(QStringLiteral("padding: 0 4px;"));
        // Reveals the first version listed on the card, which is not always version 0 of the song.
        const QString first = song.tracks.first().path;
        connect(reveal, &QPushButton::clicked, this, [first] { Desktop::revealFile(first); });
        tail->addWidget(reveal);
        l->addLayout(tail);
    }
    return card;
}

// Builds the set on first use after jobs or account changed and then reuses it, so the jobs are
// walked once and not for every card. The returned reference is to the member, whose content
// changes with the next rebuild.
const QSet<QString> &LibraryPage::releasedTracks()
{
    if (!m_releasedKnown) {
        const FanqieUploadManager &manager = m_context.fanqie();
        const QString account = manager.selectedAccountID();
        m_released.clear();
        // A release counts only for the account now selected; the same version released by another
        // account gets no mark.
        for (const FanqieUploadJob &j : manager.jobs())
            if (j.accountID && *j.accountID == account && j.isReleased())
                m_released.insert(LibraryTrack::idOf(j.recordID, j.version));
        m_releasedKnown = true;
    }
    return m_released;
}

// Walks all library tracks and not just the filtered ones, so actions also reach selected versions
// that the search hides. Selected ids whose track no longer exists drop out.
QList<LibraryTrack> LibraryPage::selectedTracks() const
{
    const StringSet &ids = m_context.state.selectedLibraryIDs();
    QList<LibraryTrack> out;
    for (const LibraryTrack &t : m_context.state.libraryTracks())
        if (ids.contains(t.id()))
            out.append(t);
    return out;
}

// Checks for running work and for jobs that still need the files, deletes through the model, then
// cancels the releases of what was removed. Every check precedes the deletion, so a refusal leaves
// all files in place.
void LibraryPage::deleteSelection()
{
    PageState &state = m_context.state;
    FanqieUploadManager &manager = m_context.fanqie();
    // Two forms of the same files: the paths as they lie on disk go to the model, the keys serve
    // the comparison with the jobs.
    StringSet paths;
    QSet<QString> keys;
    for (const LibraryTrack &t : selectedTracks()) {
        paths.insert(t.path);
        keys.insert(LibraryCatalogue::pathKey(t.path));
    }
    // The button is enabled by the number of selected ids, which may name tracks that are gone, so
    // an empty set can arrive here.
    if (manager.isWorking() || paths.isEmpty())
        return;
    // Compared as path keys: a job's stored path may spell the same file another way.
    for (const FanqieUploadJob &job : manager.jobs()) {
        // A single job in one of these two states stops the deletion of the whole selection, not
        // just of its own file.
        if ((job.state == u"等待授权" || job.state == u"处理中") && keys.contains(LibraryCatalogue::pathKey(job.audioPath))) {
            state.setLibraryMessage(QStringLiteral("所选歌曲仍在合同或上传处理中，请先完成或取消该批次"));
            return;
        }
    }
    StringSet removed;
    try {
        removed = m_context.app.deleteLibraryVersions(paths);
    } catch (const HvError &e) {
        // The selection and the jobs are kept, so the user can try again.
        state.setLibraryMessage(e.message());
        return;
    }
    // Only files really gone stop their releases; a file the Trash refused keeps its job.
    manager.cancelDeletedAssets(QSet<QString>(removed.begin(), removed.end()));
    // Cleared whole, including versions whose files stayed, before the library is read again.
    state.setSelectedLibraryIDs({});
    state.refreshLibrary();
    state.setLibraryMessage(m_context.app.cleanupMessage());
}

// The result points into the caller's list, so that list has to outlive it; null means that no
// visible job exists for the version.
const FanqieUploadJob *LibraryPage::visibleJobOf(const FanqieUploadJobList &visible, const LibraryTrack &track)
{
    for (const FanqieUploadJob &job : visible)
        if (job.recordID == track.record.id && job.version == track.version)
            return &job;
    return nullptr;
}

// Queues every selected version first, then gathers the matching jobs and starts them as one
// batch, so a single start covers the whole selection.
void LibraryPage::launchRelease()
{
    PageState &state = m_context.state;
    FanqieUploadManager &manager = m_context.fanqie();
    // Taken before the selection is cleared below, since selectedTracks() reads it.
    const QList<LibraryTrack> tracks = selectedTracks();
    if (manager.isWorking() || tracks.isEmpty())
        return;
    for (const LibraryTrack &t : tracks)
        manager.enqueue(t.record, t.version, m_context.app.sourceFolder()); // a queued version keeps its job
    state.setSelectedLibraryIDs({});
    state.setPage(QStringLiteral("fanqie"));
    QSet<QString> recordIDs;
    QSet<QString> jobIDs;
    // Fetched after queueing, so that newly made jobs are in it. A version without a visible job
    // adds its record id but no job id.
    const FanqieUploadJobList visible = manager.visibleJobs();
    for (const LibraryTrack &t : tracks) {
        recordIDs.insert(t.record.id);
        for (const FanqieUploadJob &job : visible)
            if (job.recordID == t.record.id && job.version == t.version) // every such job, not only the first
                jobIDs.insert(job.id);
    }
    // Two versions of one song give one record id, but a job id for each of their visible jobs.
    manager.startBatchUpload(recordIDs, jobIDs);
    state.setLibraryMessage(manager.message());
}

// Marking works on jobs, so each version is queued first and then its job is marked. The versions
// are handled one by one, and one that cannot be queued does not stop the rest.
void LibraryPage::markReleased()
{
    PageState &state = m_context.state;
    FanqieUploadManager &manager = m_context.fanqie();
    const QList<LibraryTrack> tracks = selectedTracks();
    int marked = 0;
    int unqueued = 0;
    QString failure;
    for (const LibraryTrack &t : tracks) {
        manager.enqueue(t.record, t.version, m_context.app.sourceFolder()); // a queued version keeps its job
        // Fetched again for every version, because the queueing just above may have added its job.
        // The local list also keeps the job alive while markRelease() runs.
        const FanqieUploadJobList visible = manager.visibleJobs();
        if (const FanqieUploadJob *job = visibleJobOf(visible, t)) {
            manager.markRelease(*job, true);
            ++marked;
        } else {
            // Read at once, before the next queueing can replace the message. With several
            // refusals the last reason is the one shown: of 3 versions with 1 refused, the text
            // reports 2 marked, 1 not queued and that reason.
            failure = manager.message(); // why queueing refused this version
            ++unqueued;
        }
    }
    state.setSelectedLibraryIDs({});
    // Says what happened: a version that could not be queued has no job and is not marked.
    state.setLibraryMessage(unqueued == 0 ? QStringLiteral("已标记所选版本为已发行。")
                                          : QStringLiteral("已标记 %1 个版本为已发行；%2 个版本未能加入发行队列：")
                                                    .arg(marked)
                                                    .arg(unqueued)
                                                + failure);
}

// Reads the tracks, notes their records, applies the search and hands the grouped songs to the
// model. refresh() comes last because it counts the model's rows.
void LibraryPage::reloadSongs()
{
    const QList<LibraryTrack> tracks = m_context.state.libraryTracks();
    // Taken from all tracks before the search is applied, so a change to a record that the search
    // hides still rebuilds the list.
    m_trackRecords.clear();
    for (const LibraryTrack &t : tracks)
        m_trackRecords.insert(t.record.id);
    m_filtered = LibraryCatalogue::filtered(tracks, m_context.state.librarySearch());
    m_songs->setSongs(LibraryCatalogue::songs(m_filtered));
    refresh();
}

// Brings the counts, buttons, message and empty notice in line with the state, without touching
// the disk or the cards.
void LibraryPage::refresh()
{
    const PageState &state = m_context.state;
    // Counts the whole selection, hidden versions included, so with a search active it can exceed
    // the number of versions listed.
    const qsizetype selected = state.selectedLibraryIDs().size();
    m_counts->setText(QStringLiteral("选中整首歌曲会选择全部版本，也可单独选择版本。共 %1 首 · %2 个本地版本 · 已选 %3 个版本")
                          .arg(m_songs->rowCount())
                          .arg(m_filtered.size())
                          .arg(selected));
    const bool working = m_context.fanqie().isWorking();
    // Selecting and clearing stay possible while the manager works, as they touch no job; the
    // three actions below have to wait.
    m_selectVisible->setEnabled(!m_filtered.isEmpty());
    m_clear->setEnabled(selected > 0);
    m_release->setEnabled(!working && selected > 0);
    m_mark->setEnabled(!working && selected > 0);
    m_delete->setEnabled(!working && selected > 0);
    m_message->setText(state.libraryMessage());
    m_message->setVisible(!state.libraryMessage().isEmpty());
    // Also shown when the library has songs but none matches the search.
    m_empty->setVisible(m_filtered.isEmpty());
}

} // namespace hv
