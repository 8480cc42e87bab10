#include "ui/release/ReleaseJobsModel.h"

#include "ui/release/ReleaseRecordRules.h"

namespace hv {

ReleaseJobsModel::ReleaseJobsModel(const FanqieJobStore &store, QObject *parent) : QAbstractListModel(parent), m_store(store)
{
    // The store announces a row before it moves rows, so a job that comes or goes is told as that
    // one row and the views keep the rest.
    connect(&store, &StoreBase::rowAboutToBeInserted, this, [this](qsizetype row) { beginInsertRows({}, int(row), int(row)); });
    connect(&store, &StoreBase::rowInserted, this, [this] { endInsertRows(); });
    connect(&store, &StoreBase::rowAboutToBeRemoved, this, [this](qsizetype row) { beginRemoveRows({}, int(row), int(row)); });
    connect(&store, &StoreBase::rowRemoved, this, [this] { endRemoveRows(); });
    connect(&store, &StoreBase::aboutToReload, this, [this] { beginResetModel(); });
    connect(&store, &StoreBase::reloaded, this, [this] { endResetModel(); });
    connect(&store, &StoreBase::rowChanged, this,
            [this](qsizetype row) { emit dataChanged(index(int(row)), index(int(row)), {JobRole}); });
}

int ReleaseJobsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_store.size()); }

QVariant ReleaseJobsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_store.size())
        return {};
    const FanqieUploadJob &j = m_store.at(index.row());
    if (role == JobIDRole)
        return j.id;
    if (role == Qt::DisplayRole)
        return j.title;
    return {};
}

// A job changing in place may move in or out of the filter.
ReleaseFilterProxy::ReleaseFilterProxy(QObject *parent) : RowFilterProxy({ReleaseJobsModel::JobRole}, parent) {}

void ReleaseFilterProxy::setCriteria(const QString &accountID, const QSet<QString> &hidden, const QString &filter)
{
    // One reset for the whole list: a filter pass reported every run of rows on its own, and going
    // back to "全部" over 10,000 jobs took more than a second.
    refilter([&] {
        m_accountID = accountID;
        m_hidden = hidden;
        m_filter = filter;
    });
}

const FanqieUploadJob &ReleaseFilterProxy::job(int row) const
{
    return static_cast<const ReleaseJobsModel *>(sourceModel())->job(sourceRow(row));
}

bool ReleaseFilterProxy::accepts(int sourceRow) const
{
    const FanqieUploadJob &j = static_cast<const ReleaseJobsModel *>(sourceModel())->job(sourceRow);
    return j.accountID && *j.accountID == m_accountID && (m_hidden.isEmpty() || !m_hidden.contains(j.id))
        && ReleaseRecords::matches(j, m_filter);
}

} // namespace hv
