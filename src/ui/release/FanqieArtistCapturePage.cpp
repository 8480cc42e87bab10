/*
 * Builds a two-column page over the upload manager: accounts and their actions on the left, the
 * collected musicians on the right. Clicks call the manager, and its change signals bring the
 * result back through three slots: rebuildAccounts and rebuildMusicians remake their rows, while
 * refresh updates the fixed widgets in place. The page itself keeps little state, chiefly the copy
 * of the account awaiting deletion and the pointer to the open settings sheet. Deletion runs
 * through an alert and ends in both the manager and the application model.
 */
#include "ui/release/FanqieArtistCapturePage.h"

#include "app/AppModel.h"
#include "release/model/FanqieUploadManager.h"
#include "ui/release/FanqieUploadPage.h"
#include "ui/shell/SymbolIcon.h"
#include "ui/shell/Theme.h"
#include "ui/shell/ViewPieces.h"
#include "ui/shell/Sheets.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace hv {

namespace {

// A column scrolling on its own panel card.
QScrollArea *column(QWidget *content)
{
    // The scroll area takes ownership of content. WA_StyledBackground lets a plain widget paint
    // the background that a style sheet gives it.
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    content->setAttribute(Qt::WA_StyledBackground);
    setRole(content, "captureColumn");
    return scroll;
}

// Empties a row layout before it is filled again. The widgets go through deleteLater because a
// rebuild can be set off by a click on a button inside one of these rows, whose signal is still
// being delivered. Only widgets held directly by the layout are deleted, so each row must be added
// as a single widget that owns its inner layout.
void clear(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
}

} // namespace

FanqieArtistCapturePage::FanqieArtistCapturePage(AppModel &app, FanqieUploadManager &manager, QWidget *parent)
    : QWidget(parent), m_app(app), m_manager(manager)
{
    auto *columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(20);

    auto *accounts = new QWidget;
    accounts->setObjectName(QStringLiteral("accountColumn"));
    auto *a = new QVBoxLayout(accounts);
    a->setContentsMargins(20, 20, 20, 20);
    a->setSpacing(16);
    auto *head = new QHBoxLayout;
    head->addWidget(plainLabel(QStringLiteral("账号管理"), textFont(TextStyle::Title2, QFont::Bold), "ink"));
    head->addStretch(1);
    auto *add = new QPushButton(QStringLiteral("添加账号"));
    connect(add, &QPushButton::clicked, this, [this] { m_manager.addAccount(); });
    head->addWidget(add);
    a->addLayout(head);
    QLabel *note = plainLabel(QStringLiteral("每个账号使用独立 Chrome 登录环境。选择账号只加载本机资料，不会自动打开浏览器。"),
                              textFont(TextStyle::Caption), "muted");
    note->setWordWrap(true);
    a->addWidget(note);
    m_accountRows = new QVBoxLayout;
    m_accountRows->setSpacing(8);
    a->addLayout(m_accountRows);
    m_delete = new QPushButton(QStringLiteral("删除当前账号"));
    setRole(m_delete, "destructive");
    connect(m_delete, &QPushButton::clicked, this, &FanqieArtistCapturePage::askToDelete);
    a->addWidget(m_delete);
    auto *line = new QFrame;
    setRole(line, "divider");
    a->addWidget(line);
    m_label = new QLineEdit;
    m_label->setObjectName(QStringLiteral("accountLabel"));
    m_label->setPlaceholderText(QStringLiteral("账号备注"));
    // textEdited fires for the user's typing only, so the setText in refresh is not sent back to
    // the manager as an edit.
    connect(m_label, &QLineEdit::textEdited, &m_manager, &FanqieUploadManager::setAccountLabel);
    a->addWidget(m_label);
    // Never disabled: the manager ignores it while a release operation runs.
    auto *browser = new QPushButton(QStringLiteral("打开账号浏览器"));
    browser->setObjectName(QStringLiteral("openAccountBrowser"));
    setRole(browser, "primary");
    connect(browser, &QPushButton::clicked, this, [this] { m_manager.openArtistProfiles(); });
    a->addWidget(browser);
    auto *collect = new QPushButton(QStringLiteral("采集当前网页音乐人"));
    connect(collect, &QPushButton::clicked, this, [this] { m_manager.collectMusicianInfo(); });
    a->addWidget(collect);
    auto *settings = new QPushButton(QStringLiteral("发行设置"));
    settings->setObjectName(QStringLiteral("releaseSettings"));
    connect(settings, &QPushButton::clicked, this, [this] {
        // The pointer clears itself when the sheet is destroyed, so further clicks do nothing
        // while the sheet exists and a later click opens a new one.
        if (m_settingsSheet)
            return;
        m_settingsSheet = FanqieUploadPage::present(this, m_manager);
    });
    a->addWidget(settings);
    m_loginStatus = plainLabel(QString(), textFont(TextStyle::Caption), "muted");
    m_loginStatus->setWordWrap(true);
    a->addWidget(m_loginStatus);
    a->addStretch(1);
    // refresh disables these together while the manager works. The delete button is not among
    // them, because it also depends on the daily run.
    m_workGuarded << add << m_label << collect << settings;
    QScrollArea *left = column(accounts);
    left->setFixedWidth(300);
    columns->addWidget(left);

    auto *musicians = new QWidget;
    auto *mcol = new QVBoxLayout(musicians);
    mcol->setContentsMargins(24, 24, 24, 24);
    mcol->setSpacing(18);
    // Stays empty until refresh writes the account label into it; the login status and message
    // labels are filled the same way.
    m_heading = plainLabel(QString(), textFont(TextStyle::Title2, QFont::Bold), "ink");
    m_heading->setObjectName(QStringLiteral("musicianHeading"));
    mcol->addWidget(m_heading);
    mcol->addWidget(plainLabel(QStringLiteral("按完整艺人 ID 区分同名音乐人，选中后用于发行。"), textFont(TextStyle::Caption), "muted"));
    m_musicianRows = new QVBoxLayout;
    m_musicianRows->setSpacing(10);
    mcol->addLayout(m_musicianRows);
    m_message = plainLabel(QString(), textFont(TextStyle::Caption), "muted");
    m_message->setObjectName(QStringLiteral("captureMessage"));
    m_message->setWordWrap(true);
    mcol->addWidget(m_message);
    mcol->addStretch(1);
    columns->addWidget(column(musicians), 1);

    // isWorkingChanged is in all three groups: the row buttons get their enabled state when they
    // are created, so only a rebuild can update it, while refresh does so for the fixed widgets.
    for (auto signal : {&FanqieUploadManager::accountsChanged, &FanqieUploadManager::selectedAccountIDChanged,
                        &FanqieUploadManager::isWorkingChanged})
        connect(&m_manager, signal, this, &FanqieArtistCapturePage::rebuildAccounts);
    for (auto signal : {&FanqieUploadManager::musicianCandidatesChanged, &FanqieUploadManager::selectedMusicianIDChanged,
                        &FanqieUploadManager::isWorkingChanged})
        connect(&m_manager, signal, this, &FanqieArtistCapturePage::rebuildMusicians);
    for (auto signal : {&FanqieUploadManager::accountLabelChanged, &FanqieUploadManager::messageChanged,
                        &FanqieUploadManager::chromeLoginStatusChanged, &FanqieUploadManager::isWorkingChanged})
        connect(&m_manager, signal, this, &FanqieArtistCapturePage::refresh);
    // The daily run affects only the delete button, so no rows need remaking.
    connect(&m_app, &AppModel::dailyRunningChanged, this, &FanqieArtistCapturePage::refresh);
    // The signals report later changes only, so the first filling is done by hand.
    rebuildAccounts();
    rebuildMusicians();
    refresh();
}

// Remakes every account row from the manager's present list, so neither the selection mark nor the
// musician count has to be tracked between calls.
void FanqieArtistCapturePage::rebuildAccounts()
{
    clear(m_accountRows);
    for (const FanqieAccount &account : m_manager.accounts()) {
        const bool current = account.id == m_manager.selectedAccountID();
        auto *row = new QPushButton;
        // The name carries the account ID, so a row can be found by its account even when labels
        // are the same.
        row->setObjectName(QStringLiteral("account:") + account.id);
        row->setEnabled(!m_manager.isWorking());
        auto *l = new QVBoxLayout(row);
        l->setContentsMargins(14, 14, 14, 14);
        l->setSpacing(7);
        auto *first = new QHBoxLayout;
        QLabel *label = plainLabel(account.label, textFont(TextStyle::Headline), "ink");
        label->setObjectName(QStringLiteral("accountName"));
        first->addWidget(label);
        first->addStretch(1);
        if (current) {
            auto *mark = new QLabel;
            mark->setObjectName(QStringLiteral("currentAccountMark"));
            mark->setPixmap(symbolPixmap(QStringLiteral("checkmark.circle.fill"), Theme::mint(), 18, devicePixelRatioF()));
            first->addWidget(mark);
        }
        l->addLayout(first);
        // An account without a musician list counts as 0, the same as one with an empty list.
        const qsizetype count = account.musicians ? account.musicians->size() : 0;
        l->addWidget(plainLabel(QStringLiteral("已采集 ") + QString::number(count) + QStringLiteral(" 位音乐人"), textFont(TextStyle::Caption), "muted"));
        // A push button works out its size from its own text and icon, not from a layout placed
        // inside it. Without this minimum the two lines of the row would be squeezed.
        row->setMinimumHeight(l->sizeHint().height());
        setRole(row, current ? "fieldRow" : "panelRow");
        // The click comes long after the loop, when account no longer refers to anything, so the
        // handler keeps its own copy of the ID.
        const QString id = account.id;
        connect(row, &QPushButton::clicked, this, [this, id] { m_manager.selectAccount(id); });
        m_accountRows->addWidget(row);
    }
}

// Remakes the musician rows, or shows a single hint when there are none. The hint sits in the same
// layout as the rows, so the next call clears it like any row.
void FanqieArtistCapturePage::rebuildMusicians()
{
    clear(m_musicianRows);
    if (m_manager.musicianCandidates().isEmpty()) {
        QLabel *hint = plainLabel(QStringLiteral("还没有音乐人资料。点击左侧打开浏览器，登录账号并进入音乐人页面，再点击采集。"),
                                  textFont(TextStyle::Body), "muted");
        hint->setWordWrap(true);
        hint->setContentsMargins(0, 40, 0, 40);
        m_musicianRows->addWidget(hint);
        return;
    }
    for (const FanqieMusician &musician : m_manager.musicianCandidates()) {
        const bool current = musician.id == m_manager.selectedMusicianID();
        // A frame rather than a button as in the account list, since this row holds two buttons of
        // its own.
        auto *row = new QFrame;
        row->setObjectName(QStringLiteral("musician:") + musician.id);
        setRole(row, "musicianRow");
        auto *l = new QHBoxLayout(row);
        l->setContentsMargins(18, 18, 18, 18);
        l->setSpacing(18);
        auto *icon = new QLabel;
        icon->setObjectName(QStringLiteral("musicianIcon"));
        icon->setPixmap(symbolPixmap(QStringLiteral("person.crop.circle"), Theme::mint(), textFont(TextStyle::LargeTitle).pixelSize() + 8,
                                     devicePixelRatioF()));
        l->addWidget(icon);
        auto *text = new QVBoxLayout;
        text->setSpacing(7);
        text->addWidget(plainLabel(musician.name, textFont(TextStyle::Headline), "ink"));
        QLabel *id = plainLabel(QStringLiteral("艺人 ID：") + musician.id, textFont(TextStyle::Caption), "muted");
        id->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->addWidget(id);
        l->addLayout(text);
        l->addStretch(1);
        auto *choose = new QPushButton(current ? QStringLiteral("当前音乐人") : QStringLiteral("选择音乐人"));
        // The musician already chosen keeps its button, disabled and with other text, as the mark
        // of the current row.
        choose->setEnabled(!m_manager.isWorking() && !current);
        const QString musicianID = musician.id;
        connect(choose, &QPushButton::clicked, this, [this, musicianID] {
            // The second call is given no ID, so the selection has to be made first. The selection
            // may already rebuild the rows; this handler can still finish because clear only
            // schedules its button for deletion.
            m_manager.selectMusician(musicianID);
            m_manager.useSelectedMusicianAsCredits();
        });
        l->addWidget(choose);
        auto *remove = new QPushButton(QStringLiteral("删除"));
        remove->setEnabled(!m_manager.isWorking());
        connect(remove, &QPushButton::clicked, this, [this, musicianID] { m_manager.deleteCollectedMusician(musicianID); });
        l->addWidget(remove);
        m_musicianRows->addWidget(row);
    }
}

// Brings the fixed widgets in line with the manager without remaking them, so the label field
// keeps its focus and cursor while the user types.
void FanqieArtistCapturePage::refresh()
{
    const bool working = m_manager.isWorking();
    for (QWidget *w : m_workGuarded)
        w->setEnabled(!working);
    // Deletion needs both the manager and the daily run to be idle.
    m_delete->setEnabled(!working && !m_app.dailyRunning());
    if (m_label->text() != m_manager.accountLabel()) // never rewritten under the typing cursor
        m_label->setText(m_manager.accountLabel());
    m_heading->setText(m_manager.accountLabel() + QStringLiteral("的音乐人"));
    m_loginStatus->setText(m_manager.chromeLoginStatus());
    m_message->setText(m_manager.message());
}

// Deletes in two stages: the selected account is copied and named in an alert, and the deletion
// happens only in the handler of the confirming button.
void FanqieArtistCapturePage::askToDelete()
{
    for (const FanqieAccount &account : m_manager.accounts())
        if (account.id == m_manager.selectedAccountID()) {
            m_accountToDelete = account;
            break;
        }
    // Nothing was copied if no account has the selected ID, so no alert opens.
    if (!m_accountToDelete)
        return;
    auto *alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("删除本地发行账号？"),
        QStringLiteral("将删除“") + m_accountToDelete->label
            + QStringLiteral("”及本地音乐人列表，并暂停关联每日任务、取消未发行队列。成品、发行历史和 Chrome 登录资料保留。删除最后一个账号后会创建空白账号。"),
        QMessageBox::NoButton, this);
    alert->setObjectName(QStringLiteral("deleteAccountAlert"));
    alert->setTextFormat(Qt::PlainText);
    QPushButton *confirm = addDestructiveChoice(alert, QStringLiteral("取消"), QStringLiteral("删除账号")).confirm;
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // The handler compares with the confirming button, so any other button cancels. The daily run
    // is tested again because it may have started while the alert was open.
    connect(alert, &QMessageBox::buttonClicked, this, [this, confirm](QAbstractButton *button) {
        // The copy decides, not the selection at the time of the click.
        const std::optional<FanqieAccount> doomed = std::exchange(m_accountToDelete, std::nullopt);
        if (button != confirm || !doomed || m_app.dailyRunning())
            return;
        // The plans are paused only if the manager reports that the account was deleted; otherwise
        // they stay as they are. The ID comes from the copy, which outlives the account.
        if (m_manager.deleteAccount(doomed->id))
            m_app.pausePlansForDeletedAccount(doomed->id);
    });
    // Covers an alert closed without a button click; after a click the copy has already been taken
    // out.
    connect(alert, &QMessageBox::finished, this, [this] { m_accountToDelete.reset(); });
    presentSheet(alert);
}

} // namespace hv
