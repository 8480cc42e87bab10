#pragma once

#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace hv {

struct PageContext;

// Ticks and hides records of the task page (task mode) or release jobs of the release record pages
// (release mode). It hides nothing itself: its delete buttons hand the ids to the frame's delete
// confirmation. The page hands it the ids it lists now (visible) and all it holds that are not
// hidden (all) whenever they change, or, keeping its own counts, a listing asked only on a click.
class RecordSelectionBar : public QWidget
{
    Q_OBJECT
public:
    RecordSelectionBar(const PageContext &context, bool release, QWidget *parent = nullptr);

    void setIDs(const QSet<QString> &visibleIDs, const QSet<QString> &allIDs);

    // The ids of a page that keeps its own counts, asked for only when a button needs them.
    struct Listing
    {
        std::function<QSet<QString>()> visible;
        std::function<QSet<QString>()> all;
        std::function<bool(const QString &)> listed; // among all
        // Whether "恢复记录" has anything to bring back; unset, the release mode looks at the account's jobs.
        std::function<bool()> restorable = {};
    };
    void setListing(Listing listing);
    // With a listing: how many ids are ticked among all, and how many all holds.
    void setCounts(qsizetype ticked, qsizetype all);
    // The mode's ticks that are still among all ids.
    QSet<QString> selected() const;

private:
    QSet<QString> selection() const;
    void setSelection(const QSet<QString> &ids);
    void handOff(const QSet<QString> &ids);
    void restore();
    bool canRestore() const;
    void refresh();

    const PageContext &m_context;
    bool m_release;
    QSet<QString> m_visible;
    QSet<QString> m_all;
    Listing m_listing;
    qsizetype m_tickedCount = 0;
    qsizetype m_allCount = 0;
    QLabel *m_count;
    QPushButton *m_deleteSelected;
    QPushButton *m_deleteAll;
    QPushButton *m_restore;
};

} // namespace hv
