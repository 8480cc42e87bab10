#include "ui/creation/PipelinePage.h"
#include "app/AppModel.h"
#include "ui/creation/ChoiceButton.h"
#include "ui/creation/FieldText.h"
#include "ui/creation/InspirationGrid.h"
#include "ui/creation/LazyRowView.h"
#include "ui/creation/ReferenceRow.h"
#include "ui/creation/TaskRow.h"
#include "ui/models/InspirationListModel.h"
#include "ui/models/ReferenceSongListModel.h"
#include "ui/shell/PageContext.h"
#include "ui/shell/PageState.h"
#include "ui/shell/Theme.h"
#include "ui/shell/ViewPieces.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace hv {

namespace {

constexpr int themeCards = 20;
constexpr int shownRecords = 5;
constexpr int referenceRowsInView = 6;

struct Choice
{
    QString value;
    QString label;
    const char *name;
};

const Choice modes[] = {{QStringLiteral("original"), QStringLiteral("原创"), "modeOriginal"},
                        {QStringLiteral("copywrite"), QStringLiteral("仿写"), "modeCopywrite"},
                        {QStringLiteral("parody"), QStringLiteral("超级仿写"), "modeParody"}};
const Choice sources[] = {{QStringLiteral("quotes"), QStringLiteral("情感语录"), "sourceQuotes"},
                          {QStringLiteral("rank"), QStringLiteral("榜单同名歌曲"), "sourceRank"},
                          {QStringLiteral("manual"), QStringLiteral("手动歌名题材"), "sourceManual"}};

QPushButton *button(const QString &text, const char *name, const char *role = "tinted")
{
    auto *b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(name));
    if (*role)
        setRole(b, role);
    return b;
}

QLabel *caption(const QString &text)
{
    QLabel *l = plainLabel(text, textFont(TextStyle::Caption), "muted");
    l->setWordWrap(true);
    return l;
}

QHBoxLayout *leftRow(std::initializer_list<QWidget *> widgets)
{
    auto *row = new QHBoxLayout;
    for (QWidget *w : widgets)
        row->addWidget(w);
    row->addStretch(1);
    return row;
}

} // namespace

GenerationRecordList PipelinePage::latestRecords(const GenerationRecordList &records)
{
    return records.mid(0, shownRecords);
}

PipelinePage::PipelinePage(const PageContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_app(context.app), m_themes(new InspirationListModel(m_app, themeCards, this)),
      m_marked(ReferenceSongListModel::marked(m_app, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);
    row->addWidget(settingsPanel(), 1, Qt::AlignTop);
    row->addWidget(recordsPanel(), 1, Qt::AlignTop);

    for (auto signal : {&AppModel::creativeModeChanged, &AppModel::batchCountChanged, &AppModel::originalSourceChanged,
                        &AppModel::creativeTopicChanged, &AppModel::inspirationsChanged, &AppModel::inspirationBusyChanged,
                        &AppModel::creativeBusyChanged, &AppModel::creativeMessageChanged,
                        &AppModel::selectedReferencesChanged})
        connect(&m_app, signal, this, &PipelinePage::refresh);
    connect(&m_app, &AppModel::generationRecordsChanged, this, &PipelinePage::showRecords);
    refresh();
    showRecords();
}

QWidget *PipelinePage::settingsPanel()
{
    auto *panel = new Surface;
    panel->setObjectName(QStringLiteral("pipelineSettings"));
    QVBoxLayout *l = panel->content();
    l->setSpacing(17);
    l->addWidget(sectionTitle(QStringLiteral("01 · 批量设置"), QStringLiteral("自动生产流水线")));
    l->addWidget(caption(QStringLiteral("选择模式、题材或参考歌曲，软件依次写词并提交；每首歌独立追踪生成与保存。")));

    auto *settings = new QVBoxLayout;
    settings->setSpacing(12);
    auto *modeRow = new QHBoxLayout;
    modeRow->setSpacing(10);
    for (const Choice &mode : modes) {
        QPushButton *b = button(mode.label, mode.name, "primary");
        connect(b, &QPushButton::clicked, &m_app, [this, value = mode.value] { m_app.setCreativeMode(value); });
        m_modeButtons.append(b);
        modeRow->addWidget(b);
    }
    modeRow->addStretch(1);
    settings->addLayout(modeRow);

    // A plain field: any whole number is stored as typed; the batch itself refuses one outside 1–200.
    m_count = darkInput(new QLineEdit);
    m_count->setObjectName(QStringLiteral("batchCount"));
    m_count->setPlaceholderText(QStringLiteral("首数"));
    m_count->setFixedWidth(90);
    connect(m_count, &QLineEdit::textEdited, &m_app, [this](const QString &text) {
        bool ok = false;
        const qint64 value = QLocale().toLongLong(text.trimmed(), &ok);
        if (ok)
            m_app.setBatchCount(value);
    });
    settings->addLayout(leftRow({plainLabel(QStringLiteral("安排数量"), textFont(TextStyle::Subheadline), "ink"), m_count,
                                 plainLabel(QStringLiteral("首（1–200）"), textFont(TextStyle::Subheadline), "ink")}));
    l->addLayout(settings);

    m_start = button(QStringLiteral("启动流水线"), "startPipeline", "primary");
    connect(m_start, &QPushButton::clicked, &m_app, [this] { m_app.submitCreativeBatch(); });
    m_message = plainLabel(QString(), textFont(TextStyle::Caption), "muted");
    m_message->setObjectName(QStringLiteral("creativeMessage"));
    m_message->setWordWrap(true);
    auto *startRow = new QHBoxLayout;
    startRow->addWidget(m_start);
    startRow->addWidget(m_message, 1);
    l->addLayout(startRow);
    l->addWidget(caption(QStringLiteral("自动读取完整素材库或榜单，与每日任务共用题材去重；可手动选择素材优先使用。")));

    l->addWidget(originalArea());
    l->addWidget(referenceArea());
    l->addStretch(1);
    return panel;
}

QWidget *PipelinePage::originalArea()
{
    m_original = new QWidget;
    m_original->setObjectName(QStringLiteral("originalArea"));
    auto *l = new QVBoxLayout(m_original);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(12);
    auto *picker = new QHBoxLayout;
    picker->setSpacing(6);
    picker->addWidget(plainLabel(QStringLiteral("原创题材来源"), textFont(TextStyle::Subheadline), "muted"));
    for (const Choice &source : sources) {
        QPushButton *b = button(source.label, source.name);
        b->setCheckable(true);
        connect(b, &QPushButton::clicked, &m_app, [this, value = source.value] { m_app.setOriginalSource(value); });
        m_sourceButtons.append(b);
        picker->addWidget(b);
    }
    picker->addStretch(1);
    l->addLayout(picker);

    m_rankPart = new QWidget;
    m_rankPart->setObjectName(QStringLiteral("rankPart"));
    auto *rank = new QHBoxLayout(m_rankPart);
    rank->setContentsMargins(0, 0, 0, 0);
    m_rankCount = plainLabel(QString(), textFont(TextStyle::Subheadline), "ink");
    m_rankCount->setObjectName(QStringLiteral("rankTitleCount"));
    QPushButton *pickTitles = button(QStringLiteral("选择榜单歌名"), "pickRankTitles", "");
    connect(pickTitles, &QPushButton::clicked, &m_context.state,
            [this] { m_context.state.setPage(QStringLiteral("original")); });
    rank->addWidget(m_rankCount);
    rank->addWidget(pickTitles);
    rank->addStretch(1);
    l->addWidget(m_rankPart);

    m_quotesPart = new QWidget;
    m_quotesPart->setObjectName(QStringLiteral("quotesPart"));
    auto *quotes = new QVBoxLayout(m_quotesPart);
    quotes->setContentsMargins(0, 0, 0, 0);
    QPushButton *pickThemes = button(QStringLiteral("选择原创金句"), "pickThemes");
    connect(pickThemes, &QPushButton::clicked, &m_context.state,
            [this] { m_context.state.setPage(QStringLiteral("original")); });
    m_nextThemes = button(QStringLiteral("换一页主题"), "nextThemes");
    connect(m_nextThemes, &QPushButton::clicked, &m_app, [this] { m_app.loadInspirations(true); });
    quotes->addLayout(leftRow({pickThemes, m_nextThemes}));
    m_grid = new InspirationGrid(m_app, m_themes);
    m_grid->setObjectName(QStringLiteral("themeGrid"));
    m_grid->setFixedHeight(230);
    quotes->addWidget(m_grid);
    l->addWidget(m_quotesPart);

    m_manualPart = new QWidget;
    m_manualPart->setObjectName(QStringLiteral("manualPart"));
    auto *manual = new QVBoxLayout(m_manualPart);
    manual->setContentsMargins(0, 0, 0, 0);
    manual->addWidget(caption(QStringLiteral("输入歌名或题材，一行一首；按上方数量安排，保留输入的歌名。")));
    m_topic = darkInput(new QPlainTextEdit);
    m_topic->setObjectName(QStringLiteral("manualTopics"));
    m_topic->setFixedHeight(150);
    connect(m_topic, &QPlainTextEdit::textChanged, &m_app, [this] {
        if (m_topic->toPlainText() != m_app.creativeTopic())
            m_app.setCreativeTopic(m_topic->toPlainText());
    });
    manual->addWidget(m_topic);
    l->addWidget(m_manualPart);
    return m_original;
}

QWidget *PipelinePage::referenceArea()
{
    m_referenceArea = new QWidget;
    m_referenceArea->setObjectName(QStringLiteral("referenceArea"));
    auto *l = new QVBoxLayout(m_referenceArea);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(12);
    l->addWidget(caption(QStringLiteral("未选择参考歌曲时，自动从当前榜单采集未使用素材。")));
    QPushButton *kugou = button(QStringLiteral("选择酷狗参考歌曲"), "openKugou");
    connect(kugou, &QPushButton::clicked, &m_context.state, [this] { m_context.state.setPage(QStringLiteral("kugou")); });
    l->addLayout(leftRow({kugou}));
    m_references = referenceList(m_app, m_marked);
    m_references->setObjectName(QStringLiteral("referenceRows"));
    l->addWidget(m_references);
    return m_referenceArea;
}

QWidget *PipelinePage::recordsPanel()
{
    auto *panel = new Surface;
    panel->setObjectName(QStringLiteral("pipelineRecords"));
    QVBoxLayout *l = panel->content();
    l->setSpacing(10);
    l->addWidget(sectionTitle(QStringLiteral("02 · 运行进度"), QStringLiteral("最新任务")));
    m_noRecords = emptyState(QStringLiteral("流水线启动后，任务会显示在这里。"));
    m_noRecords->setObjectName(QStringLiteral("noRecords"));
    l->addWidget(m_noRecords);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("recordScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(460);
    auto *rows = new QWidget;
    m_recordRows = new QVBoxLayout(rows);
    m_recordRows->setContentsMargins(0, 0, 0, 0);
    m_recordRows->setSpacing(10);
    m_recordRows->addStretch(1);
    scroll->setWidget(rows);
    m_recordScroll = scroll;
    l->addWidget(scroll);

    QPushButton *tasks = button(QStringLiteral("打开完整任务中心"), "openTasks");
    connect(tasks, &QPushButton::clicked, &m_context.state, [this] { m_context.state.setPage(QStringLiteral("tasks")); });
    l->addLayout(leftRow({tasks}));
    return panel;
}

void PipelinePage::showRecords()
{
    const GenerationRecordList latest = latestRecords(m_app.generationRecords());
    m_noRecords->setVisible(latest.isEmpty());
    m_recordScroll->setVisible(!latest.isEmpty());
    // The records list changes often; the five rows are made again only when one of them changed.
    if (latest == m_shownRecords)
        return;
    m_shownRecords = latest;
    while (m_recordRows->count() > 1) {
        QLayoutItem *item = m_recordRows->takeAt(0);
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    for (int i = 0; i < latest.size(); ++i) {
        const GenerationRecord &record = latest[i];
        auto *panel = new Surface;
        auto *taskRow = new TaskRow(m_context, record, m_expanded.contains(record.id));
        connect(taskRow, &TaskRow::expandedChanged, this, [this](const QString &id, bool open) {
            open ? void(m_expanded.insert(id)) : void(m_expanded.remove(id));
        });
        panel->content()->addWidget(taskRow);
        m_recordRows->insertWidget(i, panel);
    }
}

void PipelinePage::refresh()
{
    const QString &mode = m_app.creativeMode();
    for (int i = 0; i < m_modeButtons.size(); ++i)
        showChoice(m_modeButtons[i], modes[i].value == mode);
    // The count as stored; a half-typed number ("-", empty) is left alone while it is being typed.
    bool parsed = false;
    const qint64 typed = QLocale().toLongLong(m_count->text().trimmed(), &parsed);
    if (parsed ? typed != m_app.batchCount() : !m_count->hasFocus())
        showInField(m_count, QLocale().toString(m_app.batchCount()));
    m_start->setEnabled(!m_app.creativeBusy());
    m_message->setText(m_app.creativeMessage());

    const bool original = mode == u"original";
    m_original->setVisible(original);
    m_referenceArea->setVisible(!original);

    const QString &source = m_app.originalSource();
    for (int i = 0; i < m_sourceButtons.size(); ++i)
        showChoice(m_sourceButtons[i], sources[i].value == source);
    m_rankPart->setVisible(source == u"rank");
    m_rankCount->setText(QStringLiteral("已选 %1 首榜单歌名").arg(m_app.selectedReferences().size()));
    m_quotesPart->setVisible(source == u"quotes");
    m_nextThemes->setEnabled(!m_app.inspirationBusy());
    m_grid->setVisible(!m_app.inspirations().isEmpty());
    m_manualPart->setVisible(source == u"manual");
    showInField(m_topic, m_app.creativeTopic());

    // The first batchCount marked songs; a long selection scrolls inside a few rows' height.
    m_marked->setLimit(m_app.batchCount());
    const int rows = m_marked->rowCount();
    m_references->setVisible(rows > 0);
    m_references->setFixedHeight(std::min(rows, referenceRowsInView) * (ReferenceRow::estimatedHeight() + 6));
}

} // namespace hv
