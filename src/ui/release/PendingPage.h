#pragma once

#include <QSet>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace hv {

class FanqieUploadManager;
class LazyRowView;
class RecordSelectionBar;
class ReleaseFilterProxy;
class ReleaseJobCard;
class ReleaseJobTally;
class ReleaseJobsModel;
struct PageContext;

// The release queue and records page, one view for "fanqie" and "pending": the release jobs of the
// current account with the batch controls, counters, filter, selection bar and one card per listed
// job, made as it scrolls into view. The page is one list whose header holds the cards above the
// jobs, so all of it scrolls as one. Counts follow each job by difference.
class PendingPage : public QWidget
{
    Q_OBJECT
public:
    explicit PendingPage(const PageContext &context, QWidget *parent = nullptr);

    LazyRowView *list() const { return m_list; }

private:
    QWidget *pageHeader();
    QWidget *header();
    QWidget *batchCard();
    QWidget *statusCard();
    QWidget *emptyCard();
    ReleaseJobCard *makeCard(int row);
    void forEachCard(const std::function<void(ReleaseJobCard *)> &apply);
    void startBatch();
    void applyFilter();
    void applyCriteria();
    void refresh();
    void refreshDrafts();
    void refreshCaptions();
    void countTicks();

    const PageContext &m_context;
    FanqieUploadManager &m_manager;
    ReleaseJobsModel *m_jobs;
    ReleaseFilterProxy *m_proxy;
    ReleaseJobTally *m_tally;
    RecordSelectionBar *m_bar = nullptr;
    LazyRowView *m_list = nullptr;
    QWidget *m_empty = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_pause = nullptr;
    QPushButton *m_stopSong = nullptr;
    QPushButton *m_lyrics = nullptr;
    QPushButton *m_restartDrafts = nullptr;
    QLabel *m_batchCaption = nullptr;
    QLabel *m_counters = nullptr;
    QLabel *m_preflight = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_libraryMessage = nullptr;
    QList<QPushButton *> m_workGuarded;
    QSet<QString> m_expanded; // jobs whose record group is open, kept while cards come and go
    std::function<bool(const QString &)> m_holds; // an id among the account's unhidden jobs
    qsizetype m_ticked = 0;                       // ticks among them
};

} // namespace hv
