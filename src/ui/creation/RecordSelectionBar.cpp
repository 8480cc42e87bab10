#include "ui/creation/RecordSelectionBar.h"
#include "release/model/FanqieUploadManager.h"
#include "ui/shell/HiddenRecords.h"
#include "ui/shell/PageContext.h"
#include "ui/shell/PageState.h"
#include "ui/shell/Theme.h"
#include "ui/shell/ViewPieces.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace hv {

namespace {
QPushButton *barButton(const QString &text, const char *name, const char *role)
{
    auto *b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(name));
    setRole(b, role);
    return b;
}
} // namespace

RecordSelectionBar::RecordSelectionBar(const PageContext &context, bool release, QWidget *parent)
    : QWidget(parent), m_context(context), m_release(release)
{
    setObjectName(QStringLiteral("recordSelectionBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    QPushButton *all = barButton(QStringLiteral("全选当前结果"), "selectVisible", "tinted");
    QPushButton *none = barButton(QStringLiteral("取消选择"), "selectNone", "tinted");
    m_count = plainLabel(QString(), textFont(TextStyle::Caption), "muted");
    m_count->setObjectName(QStringLiteral("selectedCount"));
    m_deleteSelected = barButton(QStringLiteral("删除选中"), "deleteSelected", "destructive");
    m_deleteAll = barButton(release ? QStringLiteral("删除当前账号全部记录") : QStringLiteral("删除全部记录"), "deleteAll",
                            "destructive");
    m_restore = barButton(QStringLiteral("恢复记录"), "restore", "tinted");
    for (QWidget *w : {static_cast<QWidget *>(all), static_cast<QWidget *>(none), static_cast<QWidget *>(m_count),
                       static_cast<QWidget *>(m_deleteSelected), static_cast<QWidget *>(m_deleteAll)})
        row->addWidget(w);
    row->addStretch(1);
    row->addWidget(m_restore);

    connect(all, &QPushButton::clicked, this,
            [this] { setSelection(selection() + (m_listing.visible ? m_listing.visible() : m_visible)); });
    connect(none, &QPushButton::clicked, this, [this] { setSelection({}); });
    connect(m_deleteSelected, &QPushButton::clicked, this, [this] { handOff(selected()); });
    connect(m_deleteAll, &QPushButton::clicked, this, [this] { handOff(m_listing.all ? m_listing.all() : m_all); });
    connect(m_restore, &QPushButton::clicked, this, &RecordSelectionBar::restore);

    PageState &state = m_context.state;
    HiddenRecords &hidden = m_context.hidden;
    connect(&state, release ? &PageState::selectedReleaseIDsChanged : &PageState::selectedTaskIDsChanged, this,
            &RecordSelectionBar::refresh);
    connect(&hidden, release ? &HiddenRecords::deletedReleaseIDsChanged : &HiddenRecords::deletedTaskIDsChanged, this,
            &RecordSelectionBar::refresh);
    refresh();
}

void RecordSelectionBar::setIDs(const QSet<QString> &visibleIDs, const QSet<QString> &allIDs)
{
    m_visible = visibleIDs;
    m_all = allIDs;
    refresh();
}

void RecordSelectionBar::setListing(Listing listing)
{
    m_listing = std::move(listing);
}

void RecordSelectionBar::setCounts(qsizetype ticked, qsizetype all)
{
    m_tickedCount = ticked;
    m_allCount = all;
    refresh();
}

QSet<QString> RecordSelectionBar::selection() const
{
    return m_release ? m_context.state.selectedReleaseIDs() : m_context.state.selectedTaskIDs();
}

void RecordSelectionBar::setSelection(const QSet<QString> &ids)
{
    if (m_release)
        m_context.state.setSelectedReleaseIDs(ids);
    else
        m_context.state.setSelectedTaskIDs(ids);
}

QSet<QString> RecordSelectionBar::selected() const
{
    if (!m_listing.listed)
        return selection() & m_all;
    QSet<QString> out;
    for (const QString &id : selection())
        if (m_listing.listed(id))
            out.insert(id);
    return out;
}

void RecordSelectionBar::handOff(const QSet<QString> &ids)
{
    PageState &state = m_context.state;
    state.setDeletingReleaseHistory(m_release);
    state.setRecordDeleteIDs(ids);
    state.setShowRecordDeleteConfirmation(true);
}

bool RecordSelectionBar::canRestore() const
{
    if (m_listing.restorable)
        return m_listing.restorable();
    if (!m_release)
        return !m_context.hidden.deletedTaskIDs().isEmpty();
    const StringSet &hidden = m_context.hidden.deletedReleaseIDs();
    if (hidden.isEmpty())
        return false;
    for (const FanqieUploadJob &job : m_context.fanqie().visibleJobs()) {
        if (hidden.contains(job.id))
            return true;
    }
    return false;
}

void RecordSelectionBar::restore()
{
    if (!m_release) {
        m_context.hidden.restoreTasks();
        return;
    }
    StringSet listed;
    for (const FanqieUploadJob &job : m_context.fanqie().visibleJobs())
        listed.insert(job.id);
    m_context.hidden.restoreReleases(listed);
}

void RecordSelectionBar::refresh()
{
    const bool kept = bool(m_listing.listed);
    const qsizetype n = kept ? m_tickedCount : selected().size();
    m_count->setText(QStringLiteral("已选 %1 条").arg(n));
    m_deleteSelected->setEnabled(n > 0);
    m_deleteAll->setEnabled(kept ? m_allCount > 0 : !m_all.isEmpty());
    m_restore->setEnabled(canRestore());
}

} // namespace hv
