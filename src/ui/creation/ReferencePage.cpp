#include "ui/creation/ReferencePage.h"
#include "app/AppModel.h"
#include "ui/creation/LyricEditor.h"
#include "ui/shell/PageContext.h"
#include "ui/shell/PageState.h"
#include "ui/shell/Theme.h"
#include "ui/shell/ViewPieces.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace hv {

QString ReferencePage::titleFor(const QString &page)
{
    return page == u"parody" ? QStringLiteral("超级仿写参考") : QStringLiteral("仿写参考");
}

ReferencePage::ReferencePage(const PageContext &context, QWidget *parent)
    : QWidget(parent), m_app(context.app), m_state(context.state)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);
    row->addWidget(referenceColumn(), 1, Qt::AlignTop);
    row->addWidget(new LyricEditor(m_app, m_state), 1, Qt::AlignTop);

    for (auto signal : {&AppModel::selectedReferenceChanged, &AppModel::referenceLyricsChanged,
                        &AppModel::selectedReferencesChanged})
        connect(&m_app, signal, this, &ReferencePage::refresh);
    connect(&m_state, &PageState::pageChanged, this, &ReferencePage::refresh);
    refresh();
}

QWidget *ReferencePage::referenceColumn()
{
    auto *panel = new Surface;
    panel->setObjectName(QStringLiteral("referenceColumn"));
    QVBoxLayout *l = panel->content();

    QWidget *heading = sectionTitle(QStringLiteral("参考素材"), QString());
    m_title = heading->findChildren<QLabel *>().last();
    m_title->setObjectName(QStringLiteral("referenceTitle"));
    l->addWidget(heading);

    auto *kugou = new QPushButton(QStringLiteral("从酷狗榜单选择歌曲"));
    kugou->setObjectName(QStringLiteral("openKugou"));
    setRole(kugou, "tinted");
    connect(kugou, &QPushButton::clicked, &m_state, [this] { m_state.setPage(QStringLiteral("kugou")); });
    auto *kugouRow = new QHBoxLayout;
    kugouRow->addWidget(kugou);
    kugouRow->addStretch(1);
    l->addLayout(kugouRow);

    m_reference = new QWidget;
    auto *ref = new QVBoxLayout(m_reference);
    ref->setContentsMargins(0, 0, 0, 0);
    ref->setSpacing(4);
    m_songTitle = plainLabel(QString(), textFont(TextStyle::Headline, QFont::DemiBold), "ink");
    m_songTitle->setObjectName(QStringLiteral("referenceSongTitle"));
    m_songArtist = plainLabel(QString(), textFont(TextStyle::Caption), "muted");
    m_songArtist->setObjectName(QStringLiteral("referenceSongArtist"));
    ref->addWidget(m_songTitle);
    ref->addWidget(m_songArtist);
    l->addWidget(m_reference);
    m_empty = emptyState(QStringLiteral("先选择参考歌曲，再生成新的歌词。"));
    m_empty->setObjectName(QStringLiteral("referenceEmpty"));
    l->addWidget(m_empty);

    // Read-only but selectable for copying; lyrics always go in as plain text.
    m_lyrics = new QPlainTextEdit;
    m_lyrics->setObjectName(QStringLiteral("referenceLyrics"));
    m_lyrics->setReadOnly(true);
    m_lyrics->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_lyrics->setFixedHeight(320);
    m_lyrics->setFont(textFont(TextStyle::Subheadline));
    m_lyrics->setFrameShape(QFrame::NoFrame);
    m_lyrics->document()->setDocumentMargin(12);
    m_lyrics->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: none; border-radius: 11px; padding: 0; }")
                                .arg(Theme::css(Theme::field())));
    l->addWidget(m_lyrics);

    m_count = plainLabel(QString(), textFont(TextStyle::Caption), "muted");
    m_count->setObjectName(QStringLiteral("batchCount"));
    l->addWidget(m_count);

    auto *pipeline = new QPushButton(QStringLiteral("进入批量流水线"));
    pipeline->setObjectName(QStringLiteral("openPipeline"));
    connect(pipeline, &QPushButton::clicked, &m_state, [this] { m_state.setPage(QStringLiteral("pipeline")); });
    auto *pipelineRow = new QHBoxLayout;
    pipelineRow->addWidget(pipeline);
    pipelineRow->addStretch(1);
    l->addLayout(pipelineRow);
    return panel;
}

void ReferencePage::refresh()
{
    m_title->setText(titleFor(m_state.page()));
    const OptionalReferenceSong &song = m_app.selectedReference();
    m_reference->setVisible(song.has_value());
    m_empty->setVisible(!song.has_value());
    if (song) {
        m_songTitle->setText(song->title);
        m_songArtist->setText(song->artist);
    }
    m_lyrics->setVisible(!m_app.referenceLyrics().isEmpty());
    if (m_lyrics->toPlainText() != m_app.referenceLyrics())
        m_lyrics->setPlainText(m_app.referenceLyrics());
    m_count->setText(QStringLiteral("批量已选 %1 首").arg(m_app.selectedReferences().size()));
}

} // namespace hv
