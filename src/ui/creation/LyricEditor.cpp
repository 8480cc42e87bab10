/*
 * Builds the column where a song's lyric draft is written, edited and submitted, and keeps it in
 * step with AppModel. Typing goes from the fields to the model's draft; the model's change signals
 * come back through showDraft(), which fills the fields, and refresh(), which sets the captions
 * and the buttons' state. The constructor makes the widgets first, then connects the model's
 * signals, then runs both methods once for the starting state.
 */
#include "ui/creation/LyricEditor.h"
#include "app/AppModel.h"
#include "ui/creation/FieldText.h"
#include "ui/shell/PageState.h"
#include "ui/shell/Theme.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace hv {

// Until the pricing is loaded the caption holds no numbers, so unread prices never show as real
// ones. With a lyric price of 2 and a music price of 10 it reads "写词 2 积分 / 首 · 歌曲生成另扣 10 积分 / 次".
QString LyricEditor::priceText(const AppModel &app)
{
    if (!app.creativePricingLoaded())
        return QStringLiteral("写词与歌曲生成分别计费，正在读取价格…");
    return QStringLiteral("写词 %1 积分 / 首 · 歌曲生成另扣 %2 积分 / 次").arg(app.lyricPrice()).arg(app.musicPrice());
}

LyricEditor::LyricEditor(AppModel &app, PageState &state, QWidget *parent)
    : Surface(parent), m_app(app), m_price(plainLabel(QString(), textFont(TextStyle::Caption), "muted")),
      m_write(new QPushButton), m_status(plainLabel(QString(), textFont(TextStyle::Caption), "muted")),
      m_submit(new QPushButton(QStringLiteral("提交澜禾生成并下载"))), m_title(darkInput(new QLineEdit)),
      m_style(darkInput(new QLineEdit)), m_lyrics(darkInput(new QPlainTextEdit))
{
    setObjectName(QStringLiteral("lyricEditor"));
    QVBoxLayout *l = content();
    l->addWidget(sectionTitle(QStringLiteral("02 · 创作"), QStringLiteral("歌词与编曲提示词")));

    m_price->setObjectName(QStringLiteral("priceCaption"));
    m_price->setWordWrap(true);
    l->addWidget(m_price);
    m_write->setObjectName(QStringLiteral("writeLyrics"));
    setRole(m_write, "primary");
    connect(m_write, &QPushButton::clicked, &m_app, [this] { m_app.draftCreativeLyrics(); });
    auto *writeRow = new QHBoxLayout;
    writeRow->addWidget(m_write);
    writeRow->addStretch(1);
    l->addLayout(writeRow);

    m_status->setObjectName(QStringLiteral("creativeMessage"));
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->addWidget(m_status);

    auto *submitRow = new QHBoxLayout;
    m_submit->setObjectName(QStringLiteral("submitSong"));
    setRole(m_submit, "primary");
    connect(m_submit, &QPushButton::clicked, &m_app, [this] { m_app.submitCreativeSong(); });
    auto *tasks = new QPushButton(QStringLiteral("查看任务中心"));
    tasks->setObjectName(QStringLiteral("openTasks"));
    setRole(tasks, "tinted");
    // The page state is the connection's context, so the lambda's reference to it is not used once
    // the state is destroyed.
    connect(tasks, &QPushButton::clicked, &state, [&state] { state.setPage(QStringLiteral("tasks")); });
    submitRow->addWidget(m_submit);
    submitRow->addStretch(1);
    submitRow->addWidget(tasks);
    l->addLayout(submitRow);
    l->addWidget(plainLabel(QStringLiteral("完成后自动同步任务并保存本地"), textFont(TextStyle::Caption), "muted"));

    m_title->setObjectName(QStringLiteral("draftTitle"));
    m_title->setPlaceholderText(QStringLiteral("歌名"));
    m_style->setObjectName(QStringLiteral("draftStyle"));
    m_style->setPlaceholderText(QStringLiteral("编曲提示词"));
    m_lyrics->setObjectName(QStringLiteral("draftLyrics"));
    // Through the widget's own style sheet: the application's would otherwise give it the text family.
    m_lyrics->setStyleSheet(QStringLiteral("QPlainTextEdit { font-family: \"%1\"; font-size: %2px; }")
                                .arg(QFontDatabase::systemFont(QFontDatabase::FixedFont).family())
                                .arg(textFont(TextStyle::Body).pixelSize()));
    m_lyrics->setMinimumHeight(360);
    l->addWidget(m_title);
    l->addWidget(m_style);
    l->addWidget(m_lyrics, 1);

    // textEdited comes from the user's edits and not from setText(), so a title or style put in by
    // the program is not sent back to the model.
    connect(m_title, &QLineEdit::textEdited, &m_app, [this](const QString &t) { m_app.setDraftTitle(t); });
    connect(m_style, &QLineEdit::textEdited, &m_app, [this](const QString &t) { m_app.setDraftStyle(t); });
    // QPlainTextEdit has no textEdited, and textChanged also fires when the program fills the
    // field. The comparison stops that echo: text that already equals the draft is not written
    // again.
    connect(m_lyrics, &QPlainTextEdit::textChanged, &m_app, [this] {
        const QString text = m_lyrics->toPlainText();
        if (text != m_app.draftLyrics())
            m_app.setDraftLyrics(text);
    });

    for (auto signal : {&AppModel::draftTitleChanged, &AppModel::draftStyleChanged, &AppModel::draftLyricsChanged})
        connect(&m_app, signal, this, &LyricEditor::showDraft);
    // The style's signal is left out because refresh() reads nothing of it. Title and lyrics are
    // in both lists: their text goes to the fields, and whether they are empty decides the submit
    // button.
    for (auto signal : {&AppModel::creativePricingLoadedChanged, &AppModel::lyricPriceChanged,
                        &AppModel::musicPriceChanged, &AppModel::creativeBusyChanged, &AppModel::creativeMessageChanged,
                        &AppModel::draftTitleChanged, &AppModel::draftLyricsChanged})
        connect(&m_app, signal, this, &LyricEditor::refresh);
    // The signals report later changes only, so the draft and captions the model already holds are
    // shown here.
    showDraft();
    refresh();
}

void LyricEditor::showDraft()
{
    showInField(m_title, m_app.draftTitle());
    showInField(m_style, m_app.draftStyle());
    showInField(m_lyrics, m_app.draftLyrics());
}

// A running creation disables both buttons. When idle, writing is open even with an empty draft,
// while submission needs title and lyrics: a title without lyrics leaves only the write button
// enabled.
void LyricEditor::refresh()
{
    const bool busy = m_app.creativeBusy();
    m_price->setText(priceText(m_app));
    m_write->setText(busy ? QStringLiteral("正在创作…") : QStringLiteral("生成歌词与编曲提示词"));
    m_write->setEnabled(!busy);
    m_status->setText(m_app.creativeMessage());
    // On the texts as they are: a title of spaces is refused by the submission itself.
    m_submit->setEnabled(!busy && !m_app.draftTitle().isEmpty() && !m_app.draftLyrics().isEmpty());
}

} // namespace hv
