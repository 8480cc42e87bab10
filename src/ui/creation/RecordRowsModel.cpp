#include "ui/creation/RecordRowsModel.h"
#include "app/AppModel.h"

#include <QLocale>

namespace hv {

RecordRowsModel::RecordRowsModel(AppModel &app, QObject *parent) : ItemListModel(parent)
{
    replaceItems(app.generationRecords());
    connect(&app, &AppModel::generationRecordsChanged, this, [this, &app] { replaceItems(app.generationRecords()); });
}

QString RecordRowsModel::startedText(const GenerationRecord &record)
{
    return QLocale().toString(record.startedAt.toLocalTime(), QLocale::ShortFormat);
}

QVariant RecordRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const GenerationRecord &r = item(index.row());
    if (role == IdRole)
        return r.id;
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Time:
        return startedText(r);
    case Title:
        return r.title;
    case Status:
        return AppModel::publicText(r.status);
    case Output:
        return r.audioFiles.isEmpty() ? QStringLiteral("—")
                                      : QString::number(r.audioFiles.size()) + QStringLiteral(" 个音频");
    default:
        return {};
    }
}

QVariant RecordRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const QStringList titles{QStringLiteral("时间"), QStringLiteral("歌名"), QStringLiteral("状态"),
                                    QStringLiteral("成品"), QStringLiteral("在线播放"), QStringLiteral("操作")};
    return titles.value(section);
}

} // namespace hv
