/*
 * Builds the release settings sheet, whose editable controls write to the upload manager as the
 * user changes them. The build functions create the widgets and, for whatever depends on the
 * manager, push a closure onto m_updates that copies the manager's state into the widget. A
 * manager signal then leads to refresh, which runs those closures in the order they were added, or
 * to rebuildPickers, which refills the account and musician lists first and then refreshes.
 * Writing back to the manager is tied to user actions or to a comparison of values, so a refresh
 * does not start a loop of edits. The constructor builds the widgets before it connects the
 * signals and ends with a first fill.
 */
#include "ui/release/FanqieUploadPage.h"

#include "release/model/FanqieUploadManager.h"
#include "ui/shell/Theme.h"
#include "ui/shell/ViewPieces.h"
#include "ui/shell/Sheets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace hv {

namespace {

using M = FanqieUploadManager;

// One entry of a picker. The value is kept as item data and is what selectValue searches for
// later, so its type has to match the type of the manager property the picker is bound to.
struct Option
{
    QString label;
    QVariant value;
};

// Small explanatory text that wraps. Callers that need a single line have to turn wrapping off
// again, as the cover text does.
QLabel *help(const QString &text, TextStyle style = TextStyle::Caption, const char *role = "muted")
{
    QLabel *label = plainLabel(text, textFont(style), role);
    label->setWordWrap(true);
    return label;
}

QLabel *heading(const QString &text) { return plainLabel(text, textFont(TextStyle::Headline, QFont::DemiBold), "ink"); }

// Puts a control behind a caption of at least 180 pixels, so the controls of successive rows start
// at the same place. The returned row owns both parts: hide the row, not the control, when a
// setting does not apply, or its caption is left standing alone.
QWidget *labelled(const QString &label, QWidget *control)
{
    auto *row = new QWidget;
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    QLabel *caption = plainLabel(label, textFont(TextStyle::Body), "ink");
    caption->setMinimumWidth(180);
    l->addWidget(caption);
    l->addWidget(control, 1);
    return row;
}

// The "…的发行方式" texts that depend on a prepared contract.
QString contractHint(const M &m)
{
    // A prepared contract takes precedence, and the text then names the contract's own
    // authorization label rather than the mode now set in the picker. The two are separate values
    // on the manager.
    if (m.contractReady())
        return QStringLiteral("本批合同：") + m.contractAuthorizationLabel() + QStringLiteral("授权。修改方式后须重新准备合同。");
    return QStringLiteral("按当前账号保存发行方式；已有合同请先返回官网签约模式页面，再重新准备。");
}

QString statusLine(const M &m)
{
    return m.accountLabel() + QStringLiteral(" · ") + (m.artist().isEmpty() ? QStringLiteral("未选择艺人") : m.artist());
}

// The musician ID line: only for a collected musician under the name in use whose ID holds a digit.
QString musicianIDLine(const M &m)
{
    // Both the ID and the name have to match. If the artist field holds a name other than the
    // selected candidate's, no candidate passes and the line stays empty, so an ID is not shown
    // beside a name it does not belong to.
    for (const FanqieMusician &c : m.musicianCandidates())
        if (c.id == m.selectedMusicianID() && c.name == m.artist()) {
            // Only the characters 0 to 9 count. An ID such as "abc" yields an empty line and "a1"
            // is shown; in both cases the search ends at this first match.
            const bool digit = std::any_of(c.id.begin(), c.id.end(), [](QChar ch) { return ch >= u'0' && ch <= u'9'; });
            return digit ? QStringLiteral("音乐人 ID：") + c.id : QString();
        }
    return {};
}

bool showsResumeRow(const M &m)
{
    // One visible job that waits for authorization and has no official work ID is enough. Once
    // each such job has its ID, the row disappears at the next refresh.
    for (const FanqieUploadJob &job : m.visibleJobs())
        if (job.state == u"等待授权" && !job.officialWorkID)
            return true;
    return false;
}

QString coverText(const M &m)
{
    // Shows the bare file name of a chosen cover: "/music/art/a.png" reads "a.png". An empty path
    // means that no cover was chosen.
    return m.coverPath().isEmpty() ? QStringLiteral("默认使用生成结果原封面，等比例处理为 1440×1440")
                                   : QFileInfo(m.coverPath()).fileName();
}

void selectValue(QComboBox *combo, const QVariant &value)
{
    // Used by refreshes, so the change must not look like a choice by the user. A value that is
    // not in the list gives index -1, which leaves the combo box without a selection instead of
    // keeping a stale one.
    const QSignalBlocker quiet(combo);
    combo->setCurrentIndex(combo->findData(value));
}

} // namespace

// The returned sheet deletes itself when it closes and takes the page with it, so a caller that
// keeps the pointer has to guard it, for example with a QPointer. The manager is held by reference
// and must outlive the sheet.
QDialog *FanqieUploadPage::present(QWidget *parent, FanqieUploadManager &manager, std::function<void()> onClosed)
{
    auto *sheet = new QDialog(parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(QStringLiteral("发行设置"));
    // The outer size is 1140 × 740; the margins of 20 on each side leave 1100 × 700 for the page.
    sheet->setFixedSize(1100 + 40, 700 + 40);
    auto *l = new QVBoxLayout(sheet);
    l->setContentsMargins(20, 20, 20, 20);
    l->addWidget(new FanqieUploadPage(manager));
    // An empty std::function would throw when called, so it is not connected at all. The finished
    // signal covers accepting as well as rejecting the sheet.
    if (onClosed)
        QObject::connect(sheet, &QDialog::finished, sheet, [onClosed] { onClosed(); });
    presentSheet(sheet);
    return sheet;
}

// The order matters: header, status box and pane register their update closures while they are
// built, and the last call runs them for the first time.
FanqieUploadPage::FanqieUploadPage(FanqieUploadManager &manager, QWidget *parent) : QWidget(parent), m_manager(manager)
{
    setObjectName(QStringLiteral("releaseSettingsPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(header());
    column->addWidget(statusBox());
    // The status box is already built at this point and its details button refers to m_pane. That
    // works because the button reads the member when it is clicked, not when it is connected.
    m_pane = settingsPane();
    column->addWidget(m_pane, 1);

    // These two signals change the entries of a picker, not just its selection, so a plain refresh
    // would not be enough for them.
    for (auto signal : {&M::accountsChanged, &M::musicianCandidatesChanged})
        connect(&m_manager, signal, this, &FanqieUploadPage::rebuildPickers);
    // A new manager property that is shown on this page needs its change signal in this list, or
    // the page keeps the old value until some other signal arrives. The braces accept only signals
    // of one pointer type, so a signal with different arguments needs a connect of its own.
    for (auto signal :
         {&M::selectedAccountIDChanged, &M::accountLabelChanged, &M::chromeLoginStatusChanged, &M::selectedMusicianIDChanged,
          &M::artistChanged, &M::randomNamingChanged, &M::secondVersionSuffixChanged, &M::suffixPoolTextChanged,
          &M::signingIdentityChanged, &M::signingCompanyChanged, &M::authorizationModeChanged, &M::contractReadyChanged,
          &M::contractAuthorizationModeChanged, &M::producerChanged, &M::coverPathChanged, &M::releaseCoverSizeChanged,
          &M::automaticQueueChanged, &M::automaticSubmitChanged, &M::isAIWorkChanged, &M::fastReleaseModeChanged,
          &M::messageChanged, &M::batchProgressChanged, &M::isWorkingChanged, &M::checkingOfficialStatusChanged,
          &M::resumeWorkIDChanged, &M::jobsChanged})
        connect(&m_manager, signal, this, &FanqieUploadPage::refresh);
    // The job store is a different class and cannot join the list above. Its changes matter here
    // because the resume row depends on the state and work ID of the jobs.
    connect(&m_manager.jobStore(), &FanqieJobStore::changed, this, &FanqieUploadPage::refresh);
    rebuildPickers();
}

QWidget *FanqieUploadPage::header()
{
    auto *row = new QWidget;
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    auto *titles = new QVBoxLayout;
    titles->addWidget(plainLabel(QStringLiteral("发行设置"), textFont(TextStyle::LargeTitle, QFont::DemiBold), "ink"));
    titles->addWidget(help(QStringLiteral("澜禾成品留在本机，软件通过当前账号的专属 Chrome 自动上传。"), TextStyle::Subheadline));
    l->addLayout(titles);
    l->addStretch(1);

    auto *close = new QPushButton(QStringLiteral("关闭"));
    close->setObjectName(QStringLiteral("closeSheet"));
    // Looks up the enclosing dialog at the time of the click, so the page need not know who
    // presents it. Placed in a window that is no dialog, the button does nothing. Rejecting goes
    // through the same finished signal that runs onClosed.
    connect(close, &QPushButton::clicked, this, [this] {
        if (auto *sheet = qobject_cast<QDialog *>(window()))
            sheet->reject();
    });
    l->addWidget(close);

    // Never disabled: the manager does nothing while a release operation runs.
    auto *chrome = new QPushButton(QStringLiteral("打开当前账号 Chrome"));
    chrome->setObjectName(QStringLiteral("openChrome"));
    connect(chrome, &QPushButton::clicked, &m_manager, &M::openUploadPageInChrome);
    l->addWidget(chrome);

    // Never disabled: while working the manager only says "请先完成当前网页草稿".
    auto *records = new QPushButton(QStringLiteral("官网发行记录"));
    records->setObjectName(QStringLiteral("officialWorks"));
    connect(records, &QPushButton::clicked, &m_manager, &M::openOfficialWorks);
    l->addWidget(records);

    auto *web = new QToolButton;
    web->setObjectName(QStringLiteral("webActions"));
    web->setText(QStringLiteral("网页操作"));
    web->setPopupMode(QToolButton::InstantPopup);
    // The menu gets the button as its parent because setMenu does not take ownership.
    auto *menu = new QMenu(web);
    QAction *sync = menu->addAction(QStringLiteral("核对当前页状态"));
    connect(sync, &QAction::triggered, &m_manager, &M::syncVisibleOfficialWorks);
    QAction *portal = menu->addAction(QStringLiteral("打开上传页"));
    connect(portal, &QAction::triggered, &m_manager, &M::reloadPortal);
    web->setMenu(menu);
    l->addWidget(web);
    // Both actions are off while the manager works; the status check is also off while an earlier
    // check still runs, so it cannot be started twice from here.
    m_updates.push_back([this, portal, sync] {
        portal->setEnabled(!m_manager.isWorking());
        sync->setEnabled(!m_manager.isWorking() && !m_manager.checkingOfficialStatus());
    });
    return row;
}

QWidget *FanqieUploadPage::statusBox()
{
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("statusBox"));
    // The selector names the box itself, which keeps the background and the rounded corners off
    // the labels and buttons inside it.
    box->setStyleSheet(QStringLiteral("#statusBox { background: %1; border-radius: 10px; }").arg(Theme::css(Theme::field())));
    auto *l = new QHBoxLayout(box);
    l->setContentsMargins(12, 12, 12, 12);
    QLabel *status = plainLabel(QString(), textFont(TextStyle::Headline, QFont::Bold), "ink");
    status->setObjectName(QStringLiteral("statusLine"));
    l->addWidget(status);
    l->addStretch(1);
    auto *texts = new QVBoxLayout;
    QLabel *progress = help(QString());
    progress->setObjectName(QStringLiteral("statusProgress"));
    progress->setAlignment(Qt::AlignRight);
    QLabel *message = help(QString());
    message->setObjectName(QStringLiteral("statusMessage"));
    message->setAlignment(Qt::AlignRight);
    texts->addWidget(progress);
    texts->addWidget(message);
    l->addLayout(texts);
    auto *details = new QPushButton(QStringLiteral("查看本批详情"));
    details->setObjectName(QStringLiteral("batchDetails"));
    connect(details, &QPushButton::clicked, this, [this] {
        m_showSettings = true;
        m_pane->setVisible(true);
    });
    auto *retry = new QPushButton(QStringLiteral("重试发行收尾"));
    retry->setObjectName(QStringLiteral("retryFinishStatus"));
    // Calls the same manager method as the retry button at the end of the settings pane. This one
    // stays in reach because the status box lies outside the scroll area.
    connect(retry, &QPushButton::clicked, &m_manager, &M::confirmCurrentContract);
    l->addWidget(details);
    l->addWidget(retry);
    m_updates.push_back([this, status, progress, message, details, retry] {
        status->setText(statusLine(m_manager));
        progress->setText(m_manager.batchProgress());
        progress->setVisible(!m_manager.batchProgress().isEmpty());
        message->setText(m_manager.message());
        details->setVisible(m_manager.contractReady());
        // Hidden while work runs, whereas the pane's retry button stays visible and is only
        // disabled. Both need a prepared contract.
        retry->setVisible(m_manager.contractReady() && !m_manager.isWorking());
    });
    return box;
}

// Builds the form from top to bottom with a few local helpers, each of which creates a control,
// names it and ties it to the manager. The result is the scroll area around the form, and that is
// what m_pane refers to.
QWidget *FanqieUploadPage::settingsPane()
{
    auto *content = new QFrame;
    content->setObjectName(QStringLiteral("settingsPane"));
    content->setStyleSheet(QStringLiteral("#settingsPane { background: %1; border-radius: 12px; }").arg(Theme::css(Theme::panel())));
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(14, 14, 14, 14);
    rows->setSpacing(12);
    // The click goes straight to a method of the manager. No refresh is requested here: whatever
    // the method changes comes back through the manager's signals.
    const auto button = [this](const QString &text, const char *name, auto slot) {
        auto *b = new QPushButton(text);
        b->setObjectName(QLatin1String(name));
        connect(b, &QPushButton::clicked, &m_manager, slot);
        return b;
    };
    // The closure keeps a raw pointer and runs for as long as the page exists, so a widget passed
    // here must not be deleted earlier. Use it only where being idle is the sole condition; a
    // control with further conditions needs one closure that combines them.
    const auto workGuarded = [this](QWidget *w) { m_updates.push_back([this, w] { w->setEnabled(!m_manager.isWorking()); }); };
    // A text field bound to a manager property: every edit writes at once, and the text is set
    // from the manager only when it differs, so the cursor never jumps while typing.
    const auto field = [this](const char *name, const QString &placeholder, const QString &(M::*get)() const,
                              void (M::*set)(const QString &)) {
        auto *edit = darkInput(new QLineEdit);
        edit->setObjectName(QLatin1String(name));
        edit->setPlaceholderText(placeholder);
        // textEdited is emitted for typing but not for setText, so the update below cannot write
        // back to the manager.
        connect(edit, &QLineEdit::textEdited, &m_manager, set);
        // After typing "ab" the manager normally holds "ab" as well, the texts are equal and the
        // field is left alone. Should the manager hold something else, the field takes over that
        // text at the next refresh.
        m_updates.push_back([this, edit, get] {
            if (edit->text() != (m_manager.*get)())
                edit->setText((m_manager.*get)());
        });
        return edit;
    };
    // A picker over fixed options bound to a manager property. Its slots hold the manager, not `this`:
    // g++ 12 gives a lambda made inside this template lambda a wrong `this` (null when optimised).
    const auto picker = [this]<typename T>(const char *name, const QList<Option> &options, const T &(M::*get)() const,
                                           void (M::*set)(const T &)) {
        // T is deduced from the getter and the setter together, so both have to use the same type,
        // and the option values must convert to it.
        auto *combo = new QComboBox;
        combo->setObjectName(QLatin1String(name));
        for (const Option &o : options)
            combo->addItem(o.label, o.value);
        M *manager = &m_manager;
        // activated reports only choices made by the user. Selecting an entry from a refresh
        // therefore does not call the setter.
        connect(combo, &QComboBox::activated, this, [manager, combo, set](int index) {
            (manager->*set)(combo->itemData(index).template value<T>());
        });
        m_updates.push_back([manager, combo, get] { selectValue(combo, QVariant::fromValue((manager->*get)())); });
        return combo;
    };
    const auto toggle = [this](const QString &text, const char *name, const bool &(M::*get)() const, void (M::*set)(const bool &)) {
        auto *box = new QCheckBox(text);
        box->setObjectName(QLatin1String(name));
        // clicked, unlike toggled, is not emitted by setChecked, so only the user's click reaches
        // the setter.
        connect(box, &QCheckBox::clicked, &m_manager, [this, set](bool on) { (m_manager.*set)(on); });
        m_updates.push_back([this, box, get] {
            const QSignalBlocker quiet(box);
            box->setChecked((m_manager.*get)());
        });
        return box;
    };

    // The account.
    auto *accountHead = new QHBoxLayout;
    accountHead->addWidget(heading(QStringLiteral("番茄账号")));
    accountHead->addStretch(1);
    accountHead->addWidget(button(QStringLiteral("新增账号"), "addAccount", &M::addAccount));
    rows->addLayout(accountHead);
    auto *accountPicker = new QComboBox;
    // rebuildPickers finds this combo box by its object name, so both places have to use the same
    // string. The box stays empty until that method runs at the end of the constructor.
    accountPicker->setObjectName(QStringLiteral("accountPicker"));
    connect(accountPicker, &QComboBox::activated, this, [this, accountPicker](int index) {
        m_manager.selectAccount(accountPicker->itemData(index).toString());
        selectValue(accountPicker, m_manager.selectedAccountID()); // a refusal shows the current one again
    });
    m_updates.push_back([this, accountPicker] { selectValue(accountPicker, m_manager.selectedAccountID()); });
    rows->addWidget(labelled(QStringLiteral("当前账号"), accountPicker));
    rows->addWidget(labelled(QStringLiteral("账号备注"), field("accountLabel", QStringLiteral("账号备注"), &M::accountLabel, &M::setAccountLabel)));
    QLabel *login = help(QString());
    login->setObjectName(QStringLiteral("chromeLoginStatus"));
    m_updates.push_back([this, login] { login->setText(m_manager.chromeLoginStatus()); });
    rows->addWidget(login);

    // The musician.
    auto *musicianHead = new QHBoxLayout;
    musicianHead->addWidget(heading(QStringLiteral("音乐人信息")));
    musicianHead->addStretch(1);
    musicianHead->addWidget(button(QStringLiteral("打开艺人资料"), "openArtistProfiles", &M::openArtistProfiles));
    musicianHead->addWidget(button(QStringLiteral("从当前网页采集"), "collectMusicians", &M::collectMusicianInfo));
    rows->addLayout(musicianHead);
    auto *musicianPicker = new QComboBox;
    musicianPicker->setObjectName(QStringLiteral("musicianPicker"));
    connect(musicianPicker, &QComboBox::activated, this, [this, musicianPicker](int index) {
        // The first entry, "请选择", carries an empty ID, so picking it passes an empty string to the
        // manager. The next line then shows whatever selection the manager really has.
        m_manager.selectMusician(musicianPicker->itemData(index).toString());
        selectValue(musicianPicker, m_manager.selectedMusicianID());
    });
    QWidget *musicianRow = labelled(QStringLiteral("已发现音乐人"), musicianPicker);
    // Without candidates the whole row goes, caption included. The artist name below can still be
    // typed by hand.
    m_updates.push_back([this, musicianPicker, musicianRow] {
        musicianRow->setVisible(!m_manager.musicianCandidates().isEmpty());
        selectValue(musicianPicker, m_manager.selectedMusicianID());
    });
    rows->addWidget(musicianRow);
    rows->addWidget(labelled(QStringLiteral("音乐人 / 艺人名称"), field("artist", QStringLiteral("音乐人 / 艺人名称"), &M::artist, &M::setArtist)));
    QLabel *idLine = help(QString());
    idLine->setObjectName(QStringLiteral("musicianIDLine"));
    m_updates.push_back([this, idLine] {
        idLine->setText(musicianIDLine(m_manager));
        idLine->setVisible(!idLine->text().isEmpty());
    });
    rows->addWidget(idLine);

    // Naming of the two versions.
    rows->addWidget(heading(QStringLiteral("上传资料")));
    rows->addWidget(heading(QStringLiteral("两个版本的发行命名")));
    // The item data is the boolean itself: true stands for the random suffix and false for the
    // custom one.
    QComboBox *naming = picker("namingMode", {{QStringLiteral("随机后缀"), true}, {QStringLiteral("自定义后缀"), false}},
                               &M::randomNaming, &M::setRandomNaming);
    workGuarded(naming);
    rows->addWidget(labelled(QStringLiteral("后缀方式"), naming));
    rows->addWidget(help(QStringLiteral("版本1：原歌名（固定）"), TextStyle::Caption, "ink"));
    QLineEdit *second = field("secondVersionSuffix", QStringLiteral("版本2自定义后缀"), &M::secondVersionSuffix, &M::setSecondVersionSuffix);
    // Two conditions in one closure: the custom suffix can be edited only when the manager is idle
    // and random naming is off. If workGuarded were applied as well, the closure that runs last
    // would win and could enable the field in random mode.
    m_updates.push_back([this, second] { second->setEnabled(!m_manager.isWorking() && !m_manager.randomNaming()); });
    rows->addWidget(labelled(QStringLiteral("版本2自定义后缀"), second));
    rows->addWidget(help(QStringLiteral("随机后缀列表：每行一个，可添加、修改或删除"), TextStyle::Caption, "ink"));
    auto *pool = darkInput(new QPlainTextEdit);
    pool->setObjectName(QStringLiteral("suffixPool"));
    pool->setFixedHeight(130);
    // QPlainTextEdit has no signal for typing alone; textChanged also follows changes made by
    // code. The comparison keeps text that the manager already has from being written to it again.
    connect(pool, &QPlainTextEdit::textChanged, this, [this, pool] {
        if (pool->toPlainText() != m_manager.suffixPoolText())
            m_manager.setSuffixPoolText(pool->toPlainText());
    });
    m_updates.push_back([this, pool] {
        // setPlainText moves the cursor to the start and drops the undo history, so it runs only
        // when the texts differ. The blocker keeps the handler above from answering this change.
        if (pool->toPlainText() != m_manager.suffixPoolText()) {
            const QSignalBlocker quiet(pool);
            pool->setPlainText(m_manager.suffixPoolText());
        }
        pool->setEnabled(!m_manager.isWorking());
    });
    rows->addWidget(pool);
    rows->addWidget(help(QStringLiteral("只有网页作品名称添加（后缀）；上传音频和歌词使用原歌名。加入队列后固定后缀，重试不重新随机。")));
    rows->addWidget(help(QStringLiteral("按账号保存设置。加入队列后固定名称，重试不改名；更改已有待上传名称时请点击下方按钮。")));
    auto *namingButtons = new QHBoxLayout;
    for (QPushButton *b : {button(QStringLiteral("版本1恢复原歌名"), "restoreFirstVersionNames", &M::restoreFirstVersionNames),
                           button(QStringLiteral("应用到尚未上传的队列"), "applyPendingNaming", &M::applyPendingNaming)}) {
        workGuarded(b);
        namingButtons->addWidget(b);
    }
    namingButtons->addStretch(1);
    rows->addLayout(namingButtons);

    // Signing and authorization.
    rows->addWidget(labelled(QStringLiteral("签约身份"),
                             picker("signingIdentity",
                                    {{QStringLiteral("个人"), QStringLiteral("personal")},
                                     {QStringLiteral("个体工商户"), QStringLiteral("soleproprietor")},
                                     {QStringLiteral("企业"), QStringLiteral("company")}},
                                    &M::signingIdentity, &M::setSigningIdentity)));
    // The variable is the labelled row, not the field, so the caption disappears along with the
    // input.
    QWidget *company = labelled(QStringLiteral("公司主体"),
                                field("signingCompany", QStringLiteral("公司主体名称（须与官网一致；仅一家时可留空）"),
                                      &M::signingCompany, &M::setSigningCompany));
    // The string has to equal the item data of the company entry in the identity picker above.
    // Hiding the row does not clear the company name held by the manager.
    m_updates.push_back([this, company] { company->setVisible(m_manager.signingIdentity() == u"company"); });
    rows->addWidget(company);
    QComboBox *authorization = picker("authorizationMode",
                                      {{QStringLiteral("独家发行（默认）"), QStringLiteral("exclusive")},
                                       {QStringLiteral("非独家发行"), QStringLiteral("nonexclusive")}},
                                      &M::authorizationMode, &M::setAuthorizationMode);
    workGuarded(authorization);
    rows->addWidget(labelled(QStringLiteral("发行授权方式"), authorization));
    QLabel *hint = help(QString());
    hint->setObjectName(QStringLiteral("contractHint"));
    m_updates.push_back([this, hint] { hint->setText(contractHint(m_manager)); });
    rows->addWidget(hint);

    // Credits and cover.
    auto *credits = new QHBoxLayout;
    credits->addWidget(button(QStringLiteral("按当前音乐人填写署名"), "useMusicianCredits", &M::useSelectedMusicianAsCredits));
    credits->addStretch(1);
    rows->addLayout(credits);
    rows->addWidget(help(QStringLiteral("词作者、曲作者：固定点击添加自己；歌手：按所选音乐人 ID 匹配。")));
    rows->addWidget(labelled(QStringLiteral("制作人"), field("producer", QStringLiteral("制作人"), &M::producer, &M::setProducer)));
    auto *coverRow = new QHBoxLayout;
    QLabel *cover = help(QString());
    cover->setObjectName(QStringLiteral("coverText"));
    // help turns wrapping on; here the file name shares a row with a button and stays on one line.
    cover->setWordWrap(false);
    m_updates.push_back([this, cover] { cover->setText(coverText(m_manager)); });
    coverRow->addWidget(cover);
    coverRow->addStretch(1);
    coverRow->addWidget(button(QStringLiteral("选择封面"), "chooseCover", &M::chooseCover));
    rows->addLayout(coverRow);
    QList<Option> sizes;
    // Typed as qint64 so that the item data has one fixed integer type for the picker. Both
    // markers in the label are replaced by the same number: 2000 gives "2000 × 2000".
    for (qint64 size : {1440, 2000, 3000})
        sizes.append({QStringLiteral("%1 × %1").arg(size), size});
    rows->addWidget(labelled(QStringLiteral("发行封面尺寸"), picker("coverSize", sizes, &M::releaseCoverSize, &M::setReleaseCoverSize)));
    rows->addWidget(help(QStringLiteral("等比例缩放并居中裁剪，替换本机原封面；每首歌只保存一张。"), TextStyle::Caption2));

    // Queue and release options.
    rows->addWidget(toggle(QStringLiteral("新成品自动加入上传队列"), "automaticQueue", &M::automaticQueue, &M::setAutomaticQueue));
    rows->addWidget(toggle(QStringLiteral("素材完成后自动提交到授权步骤"), "automaticSubmit", &M::automaticSubmit, &M::setAutomaticSubmit));
    rows->addWidget(help(QStringLiteral("每个音乐人按本次任务的全部版本一次上传；歌曲数量在安排任务时设置。")));
    rows->addWidget(help(QStringLiteral("按版本计算首数，超过此数量的歌曲留待下一批；每批分别预览合同。"), TextStyle::Caption2));
    QComboBox *ai = picker("isAIWork", {{QStringLiteral("是"), true}, {QStringLiteral("否"), false}}, &M::isAIWork, &M::setIsAIWork);
    workGuarded(ai);
    rows->addWidget(labelled(QStringLiteral("是否为 AI 作品"), ai));
    rows->addWidget(help(QStringLiteral("默认否。可手动修改；预检时保存到本批歌曲资料。"), TextStyle::Caption2));
    QComboBox *speed = picker("releaseSpeed", {{QStringLiteral("快速模式（默认）"), true}, {QStringLiteral("稳定模式"), false}},
                              &M::fastReleaseMode, &M::setFastReleaseMode);
    workGuarded(speed);
    rows->addWidget(labelled(QStringLiteral("发行速度"), speed));
    rows->addWidget(help(QStringLiteral("快速模式并行传输素材，最后一个版本等待上传完成；稳定模式逐项等待。"), TextStyle::Caption2));
    rows->addWidget(help(QStringLiteral("发行按批次排队；官网确认合同生成后自动关闭本批窗口，失败时保留页面。"), TextStyle::Caption2));
    rows->addWidget(help(QStringLiteral("每个番茄账号使用独立网页登录状态；切换账号后请先核对音乐人。"), TextStyle::Caption2));

    QLabel *message = help(QString());
    message->setObjectName(QStringLiteral("paneMessage"));
    // The same message as in the status box, repeated beside the recovery controls that follow it.
    m_updates.push_back([this, message] { message->setText(m_manager.message()); });
    rows->addWidget(message);

    // Resuming a batch whose materials reached the site without a work ID here.
    auto *resume = new QWidget;
    resume->setObjectName(QStringLiteral("resumeRow"));
    auto *r = new QHBoxLayout(resume);
    r->setContentsMargins(0, 0, 0, 0);
    QLineEdit *workID = field("resumeWorkID", QStringLiteral("本批任意官网作品 ID（中断恢复）"), &M::resumeWorkID, &M::setResumeWorkID);
    r->addWidget(workID, 1);
    QPushButton *resumeBatch = button(QStringLiteral("恢复已提交批次并预览合同"), "resumeBatch", &M::resumeSubmittedBatch);
    QPushButton *prepare = button(QStringLiteral("准备本批合同预览"), "prepareContract", &M::prepareCurrentContract);
    r->addWidget(resumeBatch);
    r->addWidget(prepare);
    // The jobs decide whether the row is visible, the manager's state whether its buttons work.
    // With an idle manager and an empty ID field, the contract can be prepared but the batch
    // cannot be resumed; entering an ID enables both.
    m_updates.push_back([this, resume, resumeBatch, prepare] {
        resume->setVisible(showsResumeRow(m_manager));
        resumeBatch->setEnabled(!m_manager.isWorking() && !m_manager.resumeWorkID().isEmpty());
        prepare->setEnabled(!m_manager.isWorking());
    });
    rows->addWidget(resume);
    QPushButton *retry = button(QStringLiteral("重试发行收尾"), "retryFinishPane", &M::confirmCurrentContract);
    m_updates.push_back([this, retry] {
        retry->setVisible(m_manager.contractReady());
        retry->setEnabled(!m_manager.isWorking());
    });
    // Left alignment keeps the button at its natural width; without it the layout would stretch it
    // across the form.
    rows->addWidget(retry, 0, Qt::AlignLeft);
    rows->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    // Lets the form follow the width of the scroll area, so the wrapped texts reflow and only the
    // height has to scroll.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    // The viewport paints the sheet's own colour: a see-through one left the page's stale pixels
    // behind the pane's rounded corners while scrolling.
    scroll->viewport()->setAutoFillBackground(true);
    scroll->setStyleSheet(QStringLiteral("#settingsScroll, #settingsScroll > QWidget { background: %1; }").arg(Theme::css(Theme::background())));
    return scroll;
}

// Replaces the entries of both pickers. Clearing them loses the selection, and adding the first
// item makes it current, so the selection has to be restored from the manager afterwards.
void FanqieUploadPage::rebuildPickers()
{
    if (auto *accounts = findChild<QComboBox *>(QStringLiteral("accountPicker"))) {
        // Keeps the interim selections made by clear and addItem from being reported as changes.
        const QSignalBlocker quiet(accounts);
        accounts->clear();
        for (const FanqieAccount &a : m_manager.accounts())
            accounts->addItem(a.label, a.id);
    }
    if (auto *musicians = findChild<QComboBox *>(QStringLiteral("musicianPicker"))) {
        const QSignalBlocker quiet(musicians);
        musicians->clear();
        // Its empty ID is also what an empty selection on the manager matches, so the picker then
        // shows this prompt and not the first musician.
        musicians->addItem(QStringLiteral("请选择"), QString());
        for (const FanqieMusician &c : m_manager.musicianCandidates())
            musicians->addItem(c.name + QStringLiteral(" · ") + c.id, c.id);
    }
    // Has to come after both lists are filled, because the closures look up the selected IDs among
    // the new entries.
    refresh();
}

// Each call runs the full set of closures, whichever property changed. They should therefore stay
// cheap, give the same result when repeated, and not depend on which signal caused the call.
void FanqieUploadPage::refresh()
{
    for (const auto &update : m_updates)
        update();
}

} // namespace hv
