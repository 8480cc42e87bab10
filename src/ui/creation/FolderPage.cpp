#include "ui/creation/FolderPage.h"
#include "app/AppModel.h"
#include "ui/creation/ButtonStrip.h"
#include "ui/shell/PageContext.h"
#include "ui/shell/Theme.h"
#include "ui/shell/ViewPieces.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace hv {

SongListModel::SongListModel(AppModel &app, QObject *parent) : ItemListModel(parent)
{
    replaceItems(app.songs());
    connect(&app, &AppModel::songsChanged, this, [this, &app] { replaceItems(app.songs()); });
}

QVariant SongListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return item(index.row()).title();
}

SongRowDelegate::SongRowDelegate(AppModel &app, const SongListModel &model, QObject *parent)
    : QStyledItemDelegate(parent), m_app(app), m_model(model)
{
}

QList<StripButton> SongRowDelegate::buttons(const QModelIndex &index) const
{
    if (m_model.item(index.row()).localFile.isEmpty())
        return {};
    return {{QStringLiteral("播放")}};
}

QRect SongRowDelegate::card(const QRect &cell) const
{
    return cell.adjusted(0, 0, 0, -8); // 8 between rows
}

QList<QRect> SongRowDelegate::buttonRects(const QRect &cell, const QModelIndex &index, const QFont &font) const
{
    return ButtonStrip::layout(card(cell).adjusted(10, 0, -10, 0), buttons(index), QFontMetrics(font), 4, true);
}

QSize SongRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), option.fontMetrics.height() + 30 + 8};
}

void SongRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const SongItem &song = m_model.item(index.row());
    const QRect box = card(option.rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(box), 9, 9);
    painter->fillPath(path, Theme::field());
    const QList<StripButton> list = buttons(index);
    const QList<QRect> rects = buttonRects(option.rect, index, option.font);
    const int right = rects.isEmpty() ? box.right() - 10 : rects.first().left() - 10;
    const QRect text(box.left() + 10, box.top(), right - box.left() - 10, box.height());
    QFont title = option.font;
    title.setWeight(QFont::Medium);
    painter->setFont(title);
    painter->setPen(Theme::ink());
    const QString status = AppModel::publicText(song.status);
    const int statusWidth = option.fontMetrics.horizontalAdvance(status);
    painter->drawText(text.adjusted(0, 0, -statusWidth - 12, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(title).elidedText(song.title(), Qt::ElideRight, text.width() - statusWidth - 12));
    painter->setFont(option.font);
    painter->setPen(Theme::muted());
    painter->drawText(text, Qt::AlignRight | Qt::AlignVCenter, status);
    painter->restore();
    ButtonStrip::paint(painter, list, rects);
}

bool SongRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
    if (ButtonStrip::hit(buttons(index), buttonRects(option.rect, index, option.font), at) < 0)
        return false;
    m_app.togglePlayback(m_model.item(index.row()).localFile);
    return true;
}

QString FolderPage::modelVersionText(const QString &mv)
{
    if (mv == u"chirp-hawk-wild")
        return QStringLiteral("V6 Wild");
    if (mv == u"chirp-goose")
        return QStringLiteral("V6 Mini");
    return QStringLiteral("V6 标准");
}

QString FolderPage::voiceText(const QString &vocalGender)
{
    if (vocalGender == u"male")
        return QStringLiteral("男声");
    if (vocalGender == u"female")
        return QStringLiteral("女声");
    return QStringLiteral("自动");
}

QString FolderPage::styleText(const QString &style)
{
    return style.isEmpty() ? QStringLiteral("未设置") : style;
}

FolderPage::FolderPage(const PageContext &context, QWidget *parent)
    : QWidget(parent), m_app(context.app), m_model(new SongListModel(context.app, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);
    row->addWidget(settingsPanel(), 1, Qt::AlignTop);
    row->addWidget(songsPanel(), 1, Qt::AlignTop);

    for (auto signal : {&AppModel::mvChanged, &AppModel::vocalGenderChanged, &AppModel::submitIntervalChanged,
                        &AppModel::styleChanged, &AppModel::sourceFolderChanged, &AppModel::outputFolderChanged,
                        &AppModel::songsChanged, &AppModel::summaryChanged, &AppModel::logTextChanged,
                        &AppModel::isRunningChanged})
        connect(&m_app, signal, this, &FolderPage::refresh);
    refresh();
}

QWidget *FolderPage::folderRow(const QString &label, QLabel *path, QPushButton *button)
{
    auto *box = new QWidget;
    auto *l = new QHBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    QLabel *name = plainLabel(label, textFont(TextStyle::Subheadline, QFont::DemiBold), "ink");
    name->setFixedWidth(75);
    l->addWidget(name);
    l->addWidget(path, 1);
    l->addWidget(button);
    return box;
}

QWidget *FolderPage::settingsPanel()
{
    auto *panel = new Surface;
    QVBoxLayout *l = panel->content();
    l->setSpacing(17);
    l->addWidget(sectionTitle(QStringLiteral("已有歌词"), QStringLiteral("TXT 文件夹批量生成")));
    QLabel *about = plainLabel(QStringLiteral("选择歌词文件夹，批量提交到澜禾 API，生成完成后自动保存到本机。"),
                               textFont(TextStyle::Subheadline), "muted");
    about->setWordWrap(true);
    l->addWidget(about);

    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(10);
    const auto cell = [](const QString &title, QLabel *&value, const char *name) {
        auto *tile = new QFrame;
        setRole(tile, "tile");
        auto *v = new QVBoxLayout(tile);
        v->setContentsMargins(12, 9, 12, 9);
        v->setSpacing(4);
        v->addWidget(plainLabel(title, textFont(TextStyle::Caption2), "muted"));
        value = plainLabel(QString(), textFont(TextStyle::Subheadline, QFont::DemiBold), "ink");
        value->setObjectName(QString::fromLatin1(name));
        v->addWidget(value);
        return tile;
    };
    grid->addWidget(cell(QStringLiteral("模型版本"), m_mv, "modelVersion"), 0, 0);
    grid->addWidget(cell(QStringLiteral("演唱声线"), m_voice, "voice"), 0, 1);
    grid->addWidget(cell(QStringLiteral("提交间隔"), m_interval, "interval"), 1, 0);
    auto *settings = new HalvoraSettingsLink(QStringLiteral("调整生成参数"));
    setRole(settings, "tinted");
    grid->addWidget(settings, 1, 1);
    l->addLayout(grid);

    m_style = plainLabel(QString(), textFont(TextStyle::Caption), "muted");
    m_style->setObjectName(QStringLiteral("styleLine"));
    m_style->setWordWrap(true);
    m_style->setMaximumHeight(QFontMetrics(m_style->font()).lineSpacing() * 2 + 2); // at most two lines
    l->addWidget(m_style);

    m_source = plainLabel(QString(), textFont(TextStyle::Subheadline), "muted");
    m_source->setObjectName(QStringLiteral("sourcePath"));
    auto *chooseSource = new QPushButton(QStringLiteral("选择目录"));
    chooseSource->setObjectName(QStringLiteral("chooseSource"));
    connect(chooseSource, &QPushButton::clicked, &m_app, [this] { m_app.chooseSource(); });
    l->addWidget(folderRow(QStringLiteral("歌词目录"), m_source, chooseSource));
    m_output = plainLabel(QString(), textFont(TextStyle::Subheadline), "muted");
    m_output->setObjectName(QStringLiteral("outputPath"));
    auto *chooseOutput = new QPushButton(QStringLiteral("更换目录"));
    chooseOutput->setObjectName(QStringLiteral("chooseOutput"));
    connect(chooseOutput, &QPushButton::clicked, &m_app, [this] { m_app.chooseOutput(); });
    l->addWidget(folderRow(QStringLiteral("成品目录"), m_output, chooseOutput));

    auto *run = new QVBoxLayout;
    run->setSpacing(12);
    auto *countRow = new QHBoxLayout;
    countRow->addWidget(plainLabel(QStringLiteral("生成数量"), textFont(TextStyle::Subheadline), "ink"));
    auto *count = new QComboBox;
    count->setObjectName(QStringLiteral("countOption"));
    count->addItems({QStringLiteral("全部"), QStringLiteral("20"), QStringLiteral("50"), QStringLiteral("100")});
    count->setCurrentText(m_app.countOption());
    count->setFixedWidth(120);
    connect(count, &QComboBox::currentTextChanged, &m_app, &AppModel::setCountOption);
    countRow->addWidget(count);
    countRow->addStretch(1);
    run->addLayout(countRow);
    auto *buttons = new QHBoxLayout;
    m_start = new QPushButton(QStringLiteral("开始批量生成并下载"));
    m_start->setObjectName(QStringLiteral("startBatch"));
    setRole(m_start, "primary");
    connect(m_start, &QPushButton::clicked, &m_app, [this] { m_app.start(); });
    m_stop = new QPushButton(QStringLiteral("停止"));
    m_stop->setObjectName(QStringLiteral("stopBatch"));
    connect(m_stop, &QPushButton::clicked, &m_app, [this] { m_app.stop(); });
    buttons->addWidget(m_start);
    buttons->addWidget(m_stop);
    buttons->addStretch(1);
    run->addLayout(buttons);
    l->addLayout(run);

    m_summary = plainLabel(QString(), textFont(TextStyle::Caption), "muted");
    m_summary->setObjectName(QStringLiteral("summary"));
    m_summary->setWordWrap(true);
    l->addWidget(m_summary);
    l->addStretch(1);
    return panel;
}

QWidget *FolderPage::songsPanel()
{
    auto *panel = new Surface;
    QVBoxLayout *l = panel->content();
    l->setSpacing(12);
    l->addWidget(sectionTitle(QStringLiteral("当前批次"), QStringLiteral("歌词任务")));
    m_placeholder = plainLabel(QStringLiteral("选择含 TXT 歌词的文件夹后会在这里列出任务。"), textFont(TextStyle::Subheadline),
                               "muted");
    m_placeholder->setObjectName(QStringLiteral("songsPlaceholder"));
    l->addWidget(m_placeholder);

    m_songs = new QListView;
    m_songs->setObjectName(QStringLiteral("songList"));
    m_songs->setModel(m_model);
    m_delegate = new SongRowDelegate(m_app, *m_model, m_songs);
    m_songs->setItemDelegate(m_delegate);
    m_songs->setFixedHeight(340);
    m_songs->setSelectionMode(QAbstractItemView::NoSelection);
    m_songs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_songs->setFrameShape(QFrame::NoFrame);
    m_songs->setUniformItemSizes(true);
    m_songs->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_songs->viewport()->setAutoFillBackground(false);
    l->addWidget(m_songs);

    m_logToggle = new QToolButton;
    m_logToggle->setObjectName(QStringLiteral("logToggle"));
    m_logToggle->setText(QStringLiteral("运行日志"));
    m_logToggle->setCheckable(true);
    m_logToggle->setAutoRaise(true);
    m_logToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_logToggle->setArrowType(Qt::RightArrow);
    l->addWidget(m_logToggle);
    m_log = new QPlainTextEdit;
    m_log->setObjectName(QStringLiteral("runLog"));
    m_log->setReadOnly(true);
    m_log->setFixedHeight(130);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(textFont(TextStyle::Caption).pixelSize());
    m_log->setFont(mono);
    m_log->setVisible(false);
    l->addWidget(m_log);
    connect(m_logToggle, &QToolButton::toggled, this, [this](bool open) {
        m_logToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_log->setVisible(open);
    });
    return panel;
}

void FolderPage::refresh()
{
    m_mv->setText(modelVersionText(m_app.mv()));
    m_voice->setText(voiceText(m_app.vocalGender()));
    m_interval->setText(QString::number(m_app.submitInterval()) + QStringLiteral(" 秒"));
    m_style->setText(QStringLiteral("编曲提示词：") + styleText(m_app.style()));
    m_source->setText(m_app.sourceFolder().isEmpty() ? QStringLiteral("尚未选择") : AppModel::displayPath(m_app.sourceFolder()));
    m_output->setText(AppModel::displayPath(m_app.outputFolder()));
    m_summary->setText(m_app.summary());
    const bool running = m_app.isRunning();
    const bool empty = m_app.songs().isEmpty();
    m_start->setEnabled(!running && !empty);
    m_stop->setEnabled(running);
    m_placeholder->setVisible(empty);
    m_logToggle->setVisible(!m_app.logText().isEmpty());
    m_log->setVisible(m_logToggle->isVisible() && m_logToggle->isChecked());
    if (m_log->toPlainText() != m_app.logText()) {
        m_log->setPlainText(m_app.logText());
        m_log->moveCursor(QTextCursor::End);
    }
}

} // namespace hv
