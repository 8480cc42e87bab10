/*
 * Builds and refreshes the widgets for one generation record, part by part. showParts() goes
 * through the parts in order, compares partKey() with the key kept from the last showing, and
 * calls makePart() where the key differs or no widget exists. Unchanged parts keep their widgets.
 * A key therefore has to cover what its part draws, or a change goes unseen. The status and play
 * labels are set in place by showStatus() and updatePlayLabels(), which run at the end of each
 * pass.
 */
#include "ui/creation/TaskRow.h"
#include "app/AppModel.h"
#include "ui/shell/Desktop.h"
#include "ui/shell/PageContext.h"
#include "ui/shell/PageState.h"
#include "ui/shell/Theme.h"
#include "ui/shell/ViewPieces.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace hv {

namespace {

QPushButton *tinted(const QString &text, const char *name)
{
    auto *b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(name));
    setRole(b, "tinted");
    return b;
}

QLabel *caption(const QString &text, const char *role, const char *name = nullptr)
{
    QLabel *l = plainLabel(text, textFont(TextStyle::Caption), role);
    if (name)
        l->setObjectName(QString::fromLatin1(name));
    return l;
}

// The stage's dot, painted: a style sheet of its own per dot made every row parse and polish four.
class Dot : public QWidget
{
public:
    explicit Dot(const QColor &color) : m_color(color) { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        p.drawEllipse(rect());
    }

private:
    QColor m_color;
};

// A stage chip: a dot and the title, in the accent when lit.
QWidget *stage(const QString &title, bool ready)
{
    auto *chip = new QWidget;
    chip->setObjectName(QStringLiteral("stage:") + title);
    chip->setProperty("lit", ready);
    auto *l = new QHBoxLayout(chip);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    l->addWidget(new Dot(ready ? Theme::mint() : Theme::line()));
    l->addWidget(caption(title, ready ? "mint" : "muted"));
    l->addStretch(1);
    return chip;
}

// An absent URL list counts as zero, just like an empty one.
qsizetype remoteCount(const GenerationRecord &r)
{
    return r.remoteAudioURLs ? r.remoteAudioURLs->size() : 0;
}

// An error held as an empty string counts as no error, so partKey(), makePart() and
// estimatedHeight() agree on when the note is shown.
bool hasText(const std::optional<QString> &s)
{
    return s && !s->isEmpty();
}

// A status containing 失败, or equal to 待核对, is gold; the rest are mint. It is judged on the
// record's own status, not on the publicText() form that the label shows.
const char *statusRole(const GenerationRecord &record)
{
    return record.status.contains(u"失败") || record.status == u"待核对" ? "gold" : "mint";
}

} // namespace

QList<RecordVersion> recordVersions(const GenerationRecord &record)
{
    const QStringList remote = record.remoteAudioURLs.value_or(QStringList{});
    // Files and URLs are paired by position, and value(i) gives an empty string past the end of
    // the shorter list. Two URLs and one saved file give {file 1, URL 1} and {empty, URL 2}.
    const qsizetype n = std::max(remote.size(), record.audioFiles.size());
    QList<RecordVersion> out;
    for (qsizetype i = 0; i < n; ++i)
        out.append({record.audioFiles.value(i), remote.value(i)});
    return out;
}

QString jobKey(const GenerationRecord &record)
{
    return record.apiJobId.value_or(record.id);
}

// The context is kept by reference and must outlive the row, while the record is copied. The row
// is the receiver of playingPathChanged, so the connection ends with it.
TaskRow::TaskRow(const PageContext &context, const GenerationRecord &record, bool expanded, QWidget *parent)
    : QWidget(parent), m_context(context), m_record(record), m_expanded(expanded)
{
    setObjectName(QStringLiteral("taskRow:") + record.id);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(10);
    showParts();
    connect(&m_context.app, &AppModel::playingPathChanged, this, &TaskRow::updatePlayLabels);
}

bool TaskRow::showRecord(const GenerationRecord &record)
{
    // The id is fixed for the row's life, as the object name and the handlers in the versions
    // group are built from it. m_record is replaced before showParts() because the keys and the
    // builders read it.
    if (record.id != m_record.id)
        return false;
    m_record = record;
    showParts();
    return true;
}

QString TaskRow::partKey(Part part) const
{
    const GenerationRecord &r = m_record;
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    switch (part) {
    case Header:
        // The status is set again in its label (showStatus): it moves at every step of a job.
        return r.title + u'\n' + jobKey(r);
    case Progress:
        return r.apiJobId ? QString() : r.status;
    case Stages: {
        // These four flags repeat the conditions in stages() and have to change together with
        // them. A submitted record with two URLs and one saved file gives 1110: one file is fewer
        // than two URLs, so the last chip stays unlit.
        const qsizetype remote = remoteCount(r);
        const qsizetype saved = r.audioFiles.size();
        return flag(r.apiJobId.has_value()) + flag(r.status == u"生成成功" || remote > 0) + flag(remote > 0)
               + flag(saved > 0 && saved >= remote);
    }
    case Cleared:
        return flag(r.assetsCleared());
    case Error:
        return hasText(r.error) ? *r.error : QString();
    case Versions: {
        // The newlines keep the entries apart and in order. One version saved as a.mp3 without a
        // URL gives a.mp3 followed by two newlines.
        QString key;
        for (const RecordVersion &v : recordVersions(r))
            key += v.local + u'\n' + v.remote + u'\n';
        return key;
    }
    case Actions: {
        // The first two flags stand for the two retry buttons. The folder has a flag of its own to
        // tell an empty folder string from none, since actions() tests only whether a folder is
        // held.
        const bool done = r.status == u"生成成功";
        return flag(r.isWorkflow() && r.apiJobId && !done) + flag(r.isWorkflow() && done) + r.outputFolder.value_or(QString())
               + u'\n' + flag(r.outputFolder.has_value()) + shortDateTime(r.startedAt);
    }
    case PartCount:
        break;
    }
    return {};
}

// Null means the record has nothing to show for this part. Header, Stages and Actions give a
// widget for every record; the other parts depend on its content.
QWidget *TaskRow::makePart(Part part)
{
    switch (part) {
    case Header:
        return header();
    case Progress:
        return m_record.apiJobId ? nullptr
                                 : caption(QStringLiteral("提交前进度：") + m_record.status
                                               + QStringLiteral(" · 尚未提交音乐生成"),
                                           "muted", "progressLine");
    case Stages:
        return stages();
    case Cleared:
        return m_record.assetsCleared() ? caption(QStringLiteral("本地素材已清理；音频链接仍可查看"), "muted", "clearedNote")
                                        : nullptr;
    case Error: {
        if (!hasText(m_record.error))
            return nullptr;
        QLabel *error = caption(AppModel::publicText(*m_record.error), "attention", "taskError");
        error->setWordWrap(true);
        return error;
    }
    case Versions:
        return recordVersions(m_record).isEmpty() ? nullptr : versions();
    case Actions:
        return actions();
    case PartCount:
        break;
    }
    return nullptr;
}

void TaskRow::showParts()
{
    auto *l = static_cast<QVBoxLayout *>(layout());
    // The layout position for the next part, moved on only past parts that have a widget. When an
    // error arrives in a row showing Header, Stages and Actions, this is 2 on reaching Error, so
    // the note goes between the chips and the actions.
    int at = 0;
    for (int i = 0; i < PartCount; ++i) {
        const auto part = Part(i);
        QString key = partKey(part);
        // The widget is tested as well as the key: the keys start out empty, and an empty key is
        // also what a record without versions gives, so equal keys alone do not prove that a part
        // was built.
        if (m_parts[i] && key == m_keys[i]) {
            ++at;
            continue;
        }
        if (QWidget *old = m_parts[i])
            discardLater(old); // the part may be sending the signal that changed the record
        // The list holds plain pointers to buttons in the old cards. It is emptied before
        // makePart(), which may fill it again, so updatePlayLabels() does not reach a discarded
        // button.
        if (part == Versions)
            m_playButtons.clear();
        m_keys[i] = std::move(key);
        m_parts[i] = makePart(part);
        if (m_parts[i]) {
            l->insertWidget(at++, m_parts[i]);
            m_parts[i]->show(); // at once, not on the next turn: the row's height counts it now
        }
    }
    showStatus();
    updatePlayLabels();
}

// Changes the existing label, so a new step of the job does not rebuild the header and a selection
// the user made in the job key stays. A header just built already has the right text and returns
// early.
void TaskRow::showStatus()
{
    const QString text = AppModel::publicText(m_record.status);
    if (!m_status || m_status->text() == text)
        return;
    m_status->setText(text);
    setRole(m_status, statusRole(m_record));
}

int TaskRow::estimatedHeight(const GenerationRecord &record, bool expanded)
{
    // These come to 126. A record not yet submitted, without notes or versions, gives 152; a
    // submitted one with versions gives 166 folded and 276 open.
    int h = 52 + 10 + 20 + 10 + 34; // header, chips, actions
    if (!record.apiJobId)
        h += 26;
    if (record.assetsCleared())
        h += 26;
    if (hasText(record.error))
        h += 26;
    // Asked for every row at each layout of the list: no list of versions is made here.
    if ((record.remoteAudioURLs && !record.remoteAudioURLs->isEmpty()) || !record.audioFiles.isEmpty())
        h += 40 + (expanded ? 110 : 0);
    return h;
}

QWidget *TaskRow::header()
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto *left = new QVBoxLayout;
    left->setSpacing(3);
    QLabel *title = plainLabel(m_record.title, textFont(TextStyle::Title2, QFont::DemiBold), "ink");
    title->setObjectName(QStringLiteral("taskTitle"));
    left->addWidget(title);
    QLabel *key = caption(jobKey(m_record), "muted", "jobKey");
    key->setTextInteractionFlags(Qt::TextSelectableByMouse);
    left->addWidget(key);
    row->addLayout(left, 1);
    // Kept as a member for showStatus(). Each rebuilt header points it to the new label, so it
    // does not stay on the discarded one.
    m_status = plainLabel(AppModel::publicText(m_record.status), textFont(TextStyle::Subheadline, QFont::DemiBold),
                          statusRole(m_record));
    m_status->setObjectName(QStringLiteral("taskStatus"));
    row->addWidget(m_status, 0, Qt::AlignTop);
    return box;
}

QWidget *TaskRow::stages()
{
    const qsizetype remote = remoteCount(m_record);
    const qsizetype saved = m_record.audioFiles.size();
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(stage(QStringLiteral("已提交"), m_record.apiJobId.has_value()), 1);
    row->addWidget(stage(QStringLiteral("生成完成"), m_record.status == u"生成成功" || remote > 0), 1);
    row->addWidget(stage(QStringLiteral("取得链接"), remote > 0), 1);
    row->addWidget(stage(QStringLiteral("保存完成"), saved > 0 && saved >= remote), 1);
    return box;
}

QWidget *TaskRow::versions()
{
    const bool expanded = m_expanded;
    const QList<RecordVersion> list = recordVersions(m_record);
    auto *group = new QWidget;
    auto *l = new QVBoxLayout(group);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    auto *toggle = new QToolButton;
    toggle->setObjectName(QStringLiteral("versionsToggle"));
    toggle->setCheckable(true);
    // Set before toggled is connected below, so building the group does not emit expandedChanged.
    toggle->setChecked(expanded);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    toggle->setAutoRaise(true);
    toggle->setText(QStringLiteral("音频版本与本地文件 · %1 个版本").arg(list.size()));
    l->addWidget(toggle);
    auto *cards = new QWidget;
    cards->setObjectName(QStringLiteral("versionCards"));
    auto *row = new QHBoxLayout(cards);
    row->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < list.size(); ++i)
        row->addWidget(versionCard(i, list[i]), 1);
    cards->setVisible(expanded);
    l->addWidget(cards);
    const QString id = m_record.id;
    // m_expanded is updated here so that a group rebuilt after a record change opens the same way;
    // the signal lets a listener remember the state beyond this row.
    connect(toggle, &QToolButton::toggled, this, [this, toggle, cards, id](bool open) {
        m_expanded = open;
        toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        cards->setVisible(open);
        emit expandedChanged(id, open);
    });
    return group;
}

QWidget *TaskRow::versionCard(int index, const RecordVersion &version)
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("version:%1").arg(index + 1));
    setRole(card, "card");
    auto *l = new QVBoxLayout(card);
    l->setContentsMargins(12, 10, 12, 10);
    l->setSpacing(6);
    l->addWidget(plainLabel(QStringLiteral("版本 %1").arg(index + 1), textFont(TextStyle::Subheadline, QFont::DemiBold), "ink"));
    // A saved file takes precedence over a URL, the same order as in playPath(). The last case
    // needs both to be empty at this position.
    if (!version.local.isEmpty())
        l->addWidget(caption(QStringLiteral("已保存到本地"), "mint", "versionState"));
    else if (!version.remote.isEmpty())
        l->addWidget(caption(QStringLiteral("已取得音频链接"), "muted", "versionState"));
    else
        l->addWidget(caption(QStringLiteral("等待生成"), "muted", "versionState"));

    auto *controls = new QHBoxLayout;
    // The handlers below copy the paths. A changed path changes the Versions key, so the card and
    // its handlers are then made anew.
    const QString playPath = version.playPath();
    QPushButton *play = tinted(QStringLiteral("播放"), "play");
    play->setEnabled(!playPath.isEmpty());
    m_playButtons.append({play, playPath});
    AppModel &app = m_context.app;
    connect(play, &QPushButton::clicked, this, [&app, playPath] { app.togglePlayback(playPath); });
    controls->addWidget(play);
    if (!version.local.isEmpty()) {
        QPushButton *reveal = tinted(QStringLiteral("定位文件"), "reveal");
        const QString local = version.local;
        connect(reveal, &QPushButton::clicked, this, [local] { Desktop::revealFile(local); });
        controls->addWidget(reveal);
        auto *more = new QToolButton;
        more->setObjectName(QStringLiteral("more"));
        more->setText(QStringLiteral("更多"));
        more->setPopupMode(QToolButton::InstantPopup);
        // setMenu() does not take ownership, so the menu is made a child of the button and goes
        // when the button does.
        auto *menu = new QMenu(more);
        QAction *release = menu->addAction(QStringLiteral("在成品库发行"));
        release->setObjectName(QStringLiteral("releaseInLibrary"));
        const PageContext &context = m_context;
        const QString id = m_record.id;
        // Queued: the hand-off changes the page, which replaces this row.
        connect(release, &QAction::triggered, this, [&context, id] { releaseInLibrary(context, id); }, Qt::QueuedConnection);
        more->setMenu(menu);
        controls->addWidget(more);
    }
    controls->addStretch(1);
    l->addLayout(controls);
    return card;
}

QWidget *TaskRow::actions()
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    const GenerationRecord &record = m_record;
    const bool done = record.status == u"生成成功";
    // The row shows the record as it is now: the actions take a copy of it when clicked, as the
    // retry changes the record, and so the row, while it runs.
    const auto retry = [this] {
        const GenerationRecord seen = m_record;
        m_context.app.retryRecord(seen);
    };
    // The two retry buttons exclude each other: this one is for a submitted workflow record that
    // has not reached 生成成功, syncCover for one that has and holds an output folder. Both run the
    // same retry.
    if (record.isWorkflow() && record.apiJobId && !done) {
        QPushButton *b = tinted(QStringLiteral("重新同步 / 保存"), "resync");
        connect(b, &QPushButton::clicked, this, retry);
        row->addWidget(b);
    }
    if (record.outputFolder) {
        if (record.isWorkflow() && done) {
            QPushButton *b = tinted(QStringLiteral("同步原始封面"), "syncCover");
            connect(b, &QPushButton::clicked, this, retry);
            row->addWidget(b);
        }
        QPushButton *open = tinted(QStringLiteral("打开所在目录"), "openFolder");
        connect(open, &QPushButton::clicked, this, [this] {
            const GenerationRecord seen = m_record;
            m_context.app.openRecordFolder(seen);
        });
        row->addWidget(open);
    }
    row->addStretch(1);
    row->addWidget(caption(shortDateTime(record.startedAt), "muted", "startedAt"));
    return box;
}

// With nothing playing, or for a version without a path, the label is 播放. Two versions with the
// same path both read 暂停 while it plays.
void TaskRow::updatePlayLabels()
{
    const OptionalString &playing = m_context.app.playingPath();
    for (const auto &[button, path] : std::as_const(m_playButtons))
        button->setText(playing && *playing == path && !path.isEmpty() ? QStringLiteral("暂停") : QStringLiteral("播放"));
}

void releaseInLibrary(const PageContext &context, const QString &recordID)
{
    PageState &state = context.state;
    // Comes before libraryTracks() is read, so that the loop goes through the rescanned tracks.
    state.refreshLibrary();
    // Starts from the current selection, so what the user had selected stays. The match is on the
    // record's id while the track's own id is inserted, so one record can add several tracks.
    StringSet selected = state.selectedLibraryIDs();
    for (const LibraryTrack &track : state.libraryTracks()) {
        if (track.record.id == recordID)
            selected.insert(track.id());
    }
    state.setSelectedLibraryIDs(selected);
    // Comes last, when the selection is already in place for the library page.
    state.setPage(QStringLiteral("library"));
}

} // namespace hv
