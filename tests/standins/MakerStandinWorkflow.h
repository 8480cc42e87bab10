#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QStringList>
#include <optional>

namespace hv::test {

// The maker's creative workflow as the stand-in keeps it: lyric drafts, templates, the theme library,
// theme generation runs and task theme batches. Every order is idempotent by its request id.
struct MakerWorkflow
{
    struct Theme
    {
        QString id;
        QString title;
        QString direction;
        QString promptSeed;
        QString category;
        std::optional<QString> usedAt;
    };
    struct ThemeRun
    {
        QString requestID;
        QString category;
        qint64 target = 0;
        int steps = 0; // status reads so far: queued, running, then completed
    };
    struct TaskBatch
    {
        QJsonObject body;
        int polls = 0;
        QJsonArray items;
    };

    QJsonArray lyricTemplates{QJsonObject{{QStringLiteral("id"), QStringLiteral("system")},
                                          {QStringLiteral("name"), QStringLiteral("系统推荐")}},
                              QJsonObject{{QStringLiteral("id"), QStringLiteral("mass-market")},
                                          {QStringLiteral("name"), QStringLiteral("下沉市场")}}};
    QList<Theme> themes;
    int themePageSize = 20;
    QStringList themeCategories{QStringLiteral("情感语录"), QStringLiteral("城市夜色")};
    qint64 pricePerTheme = 1;
    int taskBatchPendingPolls = 1; // polls answered "running" before a batch completes

    QMap<QString, QJsonObject> lyricAnswers; // by request id
    QMap<QString, ThemeRun> themeRuns;       // by request id
    QStringList themeRunOrder;
    QMap<QString, TaskBatch> taskBatches;    // by request id
    int themesMade = 0;

    // n themes "主题 k" with prompt seeds, in the given category, none used.
    void addThemes(int n, const QString &category = QStringLiteral("情感语录"));
};

} // namespace hv::test
