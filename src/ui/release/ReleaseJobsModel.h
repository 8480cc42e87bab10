#pragma once

#include "release/model/FanqieJobStore.h"
#include "ui/models/RowFilterProxy.h"

#include <QAbstractListModel>
#include <QSet>

namespace hv {

// The release jobs of every account as list rows, following the store's row signals. A job that
// changes in place is told with JobRole, so its view row shows it again rather than being remade.
class ReleaseJobsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { JobIDRole = Qt::UserRole + 1, JobRole };
    explicit ReleaseJobsModel(const FanqieJobStore &store, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    const FanqieUploadJob &job(int row) const { return m_store.at(row); }

private:
    const FanqieJobStore &m_store;
};

// The records the page lists: the account's jobs, without the hidden ones, under the filter option.
class ReleaseFilterProxy : public RowFilterProxy
{
    Q_OBJECT
public:
    explicit ReleaseFilterProxy(QObject *parent = nullptr);
    void setCriteria(const QString &accountID, const QSet<QString> &hidden, const QString &filter);
    const FanqieUploadJob &job(int row) const;

protected:
    bool accepts(int sourceRow) const override;

private:
    QString m_accountID;
    QSet<QString> m_hidden;
    QString m_filter = QStringLiteral("全部");
};

} // namespace hv
