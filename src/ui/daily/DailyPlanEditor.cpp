#include "ui/daily/DailyPlanEditor.h"
#include "app/AppModel.h"
#include "base/Detach.h"
#include "base/Errors.h"
#include "release/model/FanqieUploadManager.h"
#include "release/model/ReleaseNaming.h"
#include "release/model/SongArtifactStore.h"
#include "ui/daily/LibraryCatalogue.h"
#include "ui/shell/Theme.h"
#include "ui/shell/ViewPieces.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

namespace hv {

// Checkable buttons side by side, of which at most one is checked; none is checked while the value
// matches no option (a copywrite task without a rank shows no topic source).
class SegmentedPicker : public QWidget
{
public:
    using Options = QList<QPair<QString, QVariant>>;
    SegmentedPicker(const QString &name, std::function<void(const QVariant &)> chosen)
        : m_name(name), m_chosen(std::move(chosen))
    {
        setObjectName(name);
        setStyleSheet(QStringLiteral("QPushButton:checked { background: %1; color: white; border-color: %1; }")
                          .arg(Theme::css(Theme::mint())));
        m_row = new QHBoxLayout(this);
        m_row->setContentsMargins(0, 0, 0, 0);
        m_row->setSpacing(0);
    }
    void present(const Options &options, const QVariant &value)
    {
        if (options != m_options) {
            for (QPushButton *b : std::as_const(m_buttons))
                b->deleteLater();
            m_buttons.clear();
            m_options = options;
            for (const auto &[label, v] : options) {
                auto *b = new QPushButton(label);
                b->setObjectName(m_name + u':' + label);
                b->setCheckable(true);
                const QVariant chosenValue = v;
                connect(b, &QPushButton::clicked, this, [this, chosenValue] { m_chosen(chosenValue); });
                m_row->addWidget(b);
                m_buttons << b;
            }
        }
        for (qsizetype i = 0; i < m_buttons.size(); ++i)
            m_buttons[i]->setChecked(m_options[i].second == value);
    }
    QStringList checked() const
    {
        QStringList out;
        for (QPushButton *b : m_buttons)
            if (b->isChecked())
                out << b->text();
        return out;
    }

private:
    QString m_name;
    std::function<void(const QVariant &)> m_chosen;
    QHBoxLayout *m_row;
    Options m_options;
    QList<QPushButton *> m_buttons;
};

namespace {

constexpr int coverSideLimit = 8192;

QString modeLabel(const QString &mode)
{
    if (mode == u"original")
        return QStringLiteral("原创");
    if (mode == u"parody")
        return QStringLiteral("超级仿写");
    return QStringLiteral("仿写");
}

QLabel *hint(const QString &text = {})
{
    QLabel *l = plainLabel(text, textFont(TextStyle::Caption), "muted");
    l->setWordWrap(true);
    return l;
}

// A picker of (label, value) options, rebuilt only when the options differ; shows the value.
void showOptions(QComboBox *box, const QList<QPair<QString, QString>> &options, const QString &value)
{
    const QSignalBlocker quiet(box);
    bool same = box->count() == options.size();
    for (int i = 0; same && i < box->count(); ++i)
        same = box->itemText(i) == options[i].first && box->itemData(i).toString() == options[i].second;
    if (!same) {
        box->clear();
        for (const auto &[label, v] : options)
            box->addItem(label, v);
    }
    box->setCurrentIndex(box->findData(value));
}

// Refuses a picture larger than the cover renderer takes before anything is decoded.
void checkCoverSource(const QString &path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!size.isValid())
        throw HvError(reader.errorString());
    if (size.width() > coverSideLimit || size.height() > coverSideLimit)
        throw HvError(QStringLiteral("图片尺寸 %1×%2 超过 %3 像素").arg(size.width()).arg(size.height()).arg(coverSideLimit));
}

// The lyric template picker: the template list is fetched anew each time its list opens.
class TemplatePicker : public QComboBox
{
public:
    std::function<void()> opening;
    void showPopup() override
    {
        if (opening)
            opening();
        QComboBox::showPopup();
    }
};

// The categories of the service's answer: a list of strings, else none. A failed request gives nothing.
QCoro::Task<> fetchCategories(QPointer<DailyPlanEditor> editor, AppModel *app,
                              std::function<void(DailyPlanEditor *, std::optional<QStringList>)> apply)
{
    std::optional<QStringList> categories;
    try {
        const QJsonObject answer = co_await app->themeRequest(QStringLiteral("/v1/workflow/inspirations/status"));
        const QJsonValue value = answer.value(QStringLiteral("categories"));
        const QJsonArray list = value.toArray();
        categories = QStringList{};
        if (value.isArray() && std::all_of(list.begin(), list.end(), [](const QJsonValue &v) { return v.isString(); }))
            for (const QJsonValue &v : list)
                categories->append(v.toString());
    } catch (...) {
        // the categories stay as they are, without a message
    }
    if (editor)
        apply(editor, std::move(categories));
}

} // namespace

DailyPlanEditor::DailyPlanEditor(AppModel &app, FanqieUploadManager &manager, const DailyMusicPlan &plan, QWidget *parent)
    : QDialog(parent)
    , m_app(app)
    , m_manager(manager)
    , m_draft(plan)
    , m_useRank(plan.sourceRankID.has_value())
    , m_useTXT(plan.titlesFile.has_value())
{
    setObjectName(QStringLiteral("dailyPlanEditor"));
    setWindowTitle(QStringLiteral("艺人任务"));
    resize(680, 780);
    setStyleSheet(QStringLiteral("QDialog#dailyPlanEditor { background: %1; }").arg(Theme::css(Theme::background())));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(26, 26, 26, 26);
    column->setSpacing(16);

    auto *header = new QHBoxLayout;
    header->addWidget(plainLabel(QStringLiteral("艺人任务"), textFont(TextStyle::LargeTitle, QFont::Bold), "ink"));
    header->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("关闭"));
    close->setObjectName(QStringLiteral("close"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    column->addLayout(header);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(buildForm());
    column->addWidget(scroll, 1);

    m_errorLine = plainLabel({}, textFont(TextStyle::Caption), "ink");
    m_errorLine->setObjectName(QStringLiteral("error"));
    m_errorLine->setStyleSheet(QStringLiteral("color: #d0312d;"));
    m_errorLine->setWordWrap(true);
    column->addWidget(m_errorLine);

    auto *footer = new QHBoxLayout;
    footer->addWidget(hint(QStringLiteral("保存修改不会重建今天的任务或重复扣费。")), 1);
    m_save = new QPushButton;
    m_save->setObjectName(QStringLiteral("save"));
    setRole(m_save, "primary");
    connect(m_save, &QPushButton::clicked, this, &DailyPlanEditor::save);
    footer->addWidget(m_save);
    column->addLayout(footer);

    connect(this, &QDialog::finished, this, [this] { m_closed = true; });
    for (auto signal : {&AppModel::referenceRanksChanged, &AppModel::rankLoadMessageChanged, &AppModel::lyricTemplatesChanged,
                        &AppModel::dailyRunsChanged, &AppModel::dailyPlansChanged, &AppModel::dailyRunningChanged,
                        &AppModel::generationRecordsChanged, &AppModel::outputFolderChanged})
        connect(&m_app, signal, this, &DailyPlanEditor::syncSoon);
    for (auto signal : {&FanqieUploadManager::accountsChanged, &FanqieUploadManager::isWorkingChanged,
                        &FanqieUploadManager::jobsChanged})
        connect(&m_manager, signal, this, &DailyPlanEditor::syncSoon);
    sync();
    loadCategories();
}

QString DailyPlanEditor::planName(const DailyMusicPlan &plan)
{
    return plan.musicianName + QStringLiteral(" · ") + modeLabel(plan.mode);
}

QString DailyPlanEditor::coverFolderRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/app.halvora.music/TaskCovers");
}

QList<FanqieMusician> DailyPlanEditor::musicians() const
{
    for (const FanqieAccount &account : m_manager.accounts())
        if (account.id == m_draft.accountID)
            return account.musicians.value_or(QList<FanqieMusician>{});
    return {};
}

QWidget *DailyPlanEditor::buildForm()
{
    auto *form = new QWidget;
    auto *l = new QVBoxLayout(form);
    l->setContentsMargins(0, 0, 8, 0);
    l->setSpacing(14);
    const auto labelled = [](const QString &label, QWidget *control) {
        auto *row = new QHBoxLayout;
        row->addWidget(plainLabel(label, textFont(TextStyle::Body), "ink"));
        row->addWidget(control, 1);
        return row;
    };
    const auto combo = [this](const char *name, auto onChosen) {
        auto *box = new QComboBox;
        box->setObjectName(QString::fromLatin1(name));
        connect(box, &QComboBox::activated, this, [box, onChosen](int index) { onChosen(box->itemData(index)); });
        return box;
    };
    const auto toggle = [this](const QString &text, const char *name, auto onToggled) {
        auto *box = new QCheckBox(text);
        box->setObjectName(QString::fromLatin1(name));
        connect(box, &QCheckBox::clicked, this, onToggled);
        return box;
    };

    m_account = combo("account", [this](const QVariant &v) { edit([&](DailyMusicPlan &p) { p.accountID = v.toString(); }); });
    l->addLayout(labelled(QStringLiteral("发行账号"), m_account));
    m_musician = combo("musician", [this](const QVariant &v) { edit([&](DailyMusicPlan &p) { p.musicianID = v.toString(); }); });
    l->addLayout(labelled(QStringLiteral("音乐人"), m_musician));
    l->addWidget(plainLabel(QStringLiteral("其他合唱歌手（主音乐人始终保留）"), textFont(TextStyle::Caption), "ink"));
    m_singers = new QVBoxLayout;
    l->addLayout(m_singers);

    m_identity = combo("signingIdentity", [this](const QVariant &v) { edit([&](DailyMusicPlan &p) { p.signingIdentity = v.toString(); }); });
    const std::pair<const char *, const char *> identities[] = {{"个人", "personal"}, {"个体工商户", "soleproprietor"}, {"企业", "company"}};
    for (const auto &[label, value] : identities)
        m_identity->addItem(QString::fromUtf8(label), QString::fromLatin1(value));
    l->addLayout(labelled(QStringLiteral("签约模式"), m_identity));
    m_speed = combo("releaseSpeed", [this](const QVariant &v) { edit([&](DailyMusicPlan &p) { p.fastReleaseMode = v.toBool(); }); });
    m_speed->addItem(QStringLiteral("快速模式（默认）"), true);
    m_speed->addItem(QStringLiteral("稳定模式"), false);
    l->addLayout(labelled(QStringLiteral("发行速度"), m_speed));
    m_company = new QLineEdit;
    m_company->setObjectName(QStringLiteral("signingCompany"));
    m_company->setPlaceholderText(QStringLiteral("公司主体名称（须与官网一致；仅一家时可留空）"));
    connect(m_company, &QLineEdit::textEdited, this, [this](const QString &t) { edit([&](DailyMusicPlan &p) { p.signingCompany = t; }); });
    l->addWidget(m_company);

    auto *addToggle = new QPushButton(QStringLiteral("＋ 添加音乐人资料"));
    addToggle->setObjectName(QStringLiteral("toggleAddArtist"));
    connect(addToggle, &QPushButton::clicked, this, [this] {
        m_showAddArtist = !m_showAddArtist;
        sync();
    });
    l->addWidget(addToggle, 0, Qt::AlignLeft);
    m_addBox = new QWidget;
    auto *add = new QVBoxLayout(m_addBox);
    add->setContentsMargins(0, 0, 0, 0);
    m_artistName = new QLineEdit;
    m_artistName->setObjectName(QStringLiteral("newArtistName"));
    m_artistName->setPlaceholderText(QStringLiteral("音乐人名称"));
    connect(m_artistName, &QLineEdit::textEdited, this, [this](const QString &t) { m_newArtistName = t; });
    m_artistID = new QLineEdit;
    m_artistID->setObjectName(QStringLiteral("newArtistID"));
    m_artistID->setPlaceholderText(QStringLiteral("番茄官网艺人ID"));
    connect(m_artistID, &QLineEdit::textEdited, this, [this](const QString &t) { m_newArtistID = t; });
    auto *addButton = new QPushButton(QStringLiteral("添加到此账号"));
    addButton->setObjectName(QStringLiteral("addArtist"));
    connect(addButton, &QPushButton::clicked, this, &DailyPlanEditor::addMusician);
    add->addWidget(m_artistName);
    add->addWidget(m_artistID);
    add->addWidget(hint(QStringLiteral("添加已有官网艺人的资料，并绑定此账号；不在官网新建艺人。")));
    add->addWidget(addButton, 0, Qt::AlignLeft);
    l->addWidget(m_addBox);

    auto *coverRow = new QHBoxLayout;
    coverRow->addWidget(plainLabel(QStringLiteral("本批指定封面"), textFont(TextStyle::Body), "ink"));
    auto *choose = new QPushButton(QStringLiteral("选择图片"));
    choose->setObjectName(QStringLiteral("chooseCover"));
    connect(choose, &QPushButton::clicked, this, &DailyPlanEditor::chooseCover);
    m_defaultCover = new QPushButton(QStringLiteral("使用默认封面"));
    m_defaultCover->setObjectName(QStringLiteral("defaultCover"));
    connect(m_defaultCover, &QPushButton::clicked, this, [this] { edit([](DailyMusicPlan &p) { p.batchCoverPath.reset(); }); });
    coverRow->addWidget(choose);
    coverRow->addWidget(m_defaultCover);
    coverRow->addStretch(1);
    l->addLayout(coverRow);
    m_coverPreview = new QLabel;
    m_coverPreview->setObjectName(QStringLiteral("coverPreview"));
    m_coverPreview->setFixedSize(80, 80);
    l->addWidget(m_coverPreview);
    m_coverHint = hint();
    l->addWidget(m_coverHint);

    m_mode = new SegmentedPicker(QStringLiteral("mode"), [this](const QVariant &v) {
        edit([&](DailyMusicPlan &p) { p.mode = v.toString(); });
    });
    l->addLayout(labelled(QStringLiteral("任务类型"), m_mode));

    auto *countRow = new QHBoxLayout;
    countRow->addWidget(plainLabel(QStringLiteral("本批歌曲数量"), textFont(TextStyle::Body), "ink"));
    m_count = new QLineEdit;
    m_count->setObjectName(QStringLiteral("count"));
    m_count->setFixedWidth(85);
    m_count->setPlaceholderText(QStringLiteral("1～200"));
    connect(m_count, &QLineEdit::textEdited, this, [this](const QString &t) {
        bool ok = false;
        const int n = QLocale().toInt(t.trimmed(), &ok);
        if (ok)
            edit([&](DailyMusicPlan &p) { p.count = n; }); // the range is save()'s check
    });
    m_countHint = hint();
    countRow->addWidget(m_count);
    countRow->addWidget(m_countHint);
    countRow->addStretch(1);
    l->addLayout(countRow);

    m_source = new SegmentedPicker(QStringLiteral("topicSource"), [this](const QVariant &v) {
        m_useRank = v.toBool();
        sync();
    });
    l->addLayout(labelled(QStringLiteral("题材来源"), m_source));

    m_rankBox = new QWidget;
    auto *rank = new QVBoxLayout(m_rankBox);
    rank->setContentsMargins(0, 0, 0, 0);
    m_rank = combo("rank", [this](const QVariant &v) {
        edit([&](DailyMusicPlan &p) {
            p.sourceRankID = v.toLongLong();
            p.sourceRankName.reset();
            for (const ReferenceRank &r : m_app.referenceRanks())
                if (r.id == *p.sourceRankID) {
                    p.sourceRankName = r.name;
                    break;
                }
        });
    });
    m_rankHint = hint();
    rank->addLayout(labelled(QStringLiteral("榜单"), m_rank));
    rank->addWidget(m_rankHint);
    l->addWidget(m_rankBox);
    m_referencesBox = new QWidget;
    auto *refs = new QVBoxLayout(m_referencesBox);
    refs->setContentsMargins(0, 0, 0, 0);
    m_references = hint();
    auto *useSelected = new QPushButton(QStringLiteral("使用当前已选参考歌曲"));
    useSelected->setObjectName(QStringLiteral("useSelectedReferences"));
    connect(useSelected, &QPushButton::clicked, this,
            [this] { edit([&](DailyMusicPlan &p) { p.references = m_app.selectedReferences(); }); });
    refs->addWidget(m_references);
    refs->addWidget(useSelected, 0, Qt::AlignLeft);
    l->addWidget(m_referencesBox);
    m_themeNote = hint(QStringLiteral("从我的原创主题库选材，跳过已用题材；请先在原创写歌页生成主题。"));
    l->addWidget(m_themeNote);

    m_txt = toggle(QStringLiteral("使用 TXT 歌名文件"), "useTXT", [this](bool on) {
        m_useTXT = on;
        sync();
    });
    l->addWidget(m_txt);
    m_txtBox = new QWidget;
    auto *txt = new QVBoxLayout(m_txtBox);
    txt->setContentsMargins(0, 0, 0, 0);
    auto *chooseTXT = new QPushButton(QStringLiteral("选择 TXT 文件"));
    chooseTXT->setObjectName(QStringLiteral("chooseTitles"));
    connect(chooseTXT, &QPushButton::clicked, this, &DailyPlanEditor::chooseTitlesFile);
    m_titlesFile = hint();
    txt->addWidget(chooseTXT, 0, Qt::AlignLeft);
    txt->addWidget(m_titlesFile);
    txt->addWidget(hint(QStringLiteral("按文件顺序使用，用一行移除一行；用完后暂停。重试不会重复移除。")));
    l->addWidget(m_txtBox);
    m_categoryBox = new QWidget;
    auto *category = new QVBoxLayout(m_categoryBox);
    category->setContentsMargins(0, 0, 0, 0);
    m_category = combo("themeCategory", [this](const QVariant &v) { edit([&](DailyMusicPlan &p) { p.themeCategory = v.toString(); }); });
    category->addLayout(labelled(QStringLiteral("主题品类"), m_category));
    category->addWidget(hint(QStringLiteral("按本批歌曲首数自动生成主题，按后台主题单价计费；继续执行复用本批主题。")));
    l->addWidget(m_categoryBox);

    l->addWidget(plainLabel(QStringLiteral("本任务第二版后缀池（每行一个；留空沿用账号设置）"), textFont(TextStyle::Subheadline), "ink"));
    m_suffixes = darkInput(new QPlainTextEdit);
    m_suffixes->setObjectName(QStringLiteral("suffixPool"));
    m_suffixes->setFixedHeight(85);
    connect(m_suffixes, &QPlainTextEdit::textChanged, this, [this] {
        QStringList pool;
        for (const QString &line : m_suffixes->toPlainText().split(u'\n')) {
            const QString cleaned = ReleaseNaming::suffix(line);
            if (!cleaned.isEmpty())
                pool << cleaned;
        }
        edit([&](DailyMusicPlan &p) { p.secondSuffixPool = pool; });
    });
    l->addWidget(m_suffixes);

    l->addWidget(plainLabel(QStringLiteral("Suno 编曲提示词（可选）"), textFont(TextStyle::Headline, QFont::Bold), "ink"));
    m_prompt = new QPlainTextEdit;
    m_prompt->setObjectName(QStringLiteral("customPrompt"));
    m_prompt->setPlaceholderText(QStringLiteral("留空使用智能编曲提示词"));
    const int line = m_prompt->fontMetrics().lineSpacing();
    m_prompt->setMinimumHeight(line * 3 + 14);
    m_prompt->setMaximumHeight(line * 5 + 14);
    connect(m_prompt, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_prompt->toPlainText();
        if (text != m_draft.customPrompt.value_or(QString()))
            edit([&](DailyMusicPlan &p) { p.customPrompt = text; });
    });
    l->addWidget(m_prompt);
    m_style = new QLineEdit;
    m_style->setObjectName(QStringLiteral("style"));
    m_style->setPlaceholderText(QStringLiteral("编曲风格（可选）"));
    connect(m_style, &QLineEdit::textEdited, this, [this](const QString &t) { edit([&](DailyMusicPlan &p) { p.style = t; }); });
    l->addWidget(m_style);

    auto *templates = new TemplatePicker;
    templates->setObjectName(QStringLiteral("lyricTemplate"));
    templates->opening = [this] { m_app.refreshLyricTemplates(true); };
    connect(templates, &QComboBox::activated, this, [this, templates](int index) {
        const QString id = templates->itemData(index).toString();
        edit([&](DailyMusicPlan &p) { p.taskLyricTemplateID = id.isEmpty() ? std::nullopt : std::optional<QString>(id); });
    });
    m_template = templates;
    l->addLayout(labelled(QStringLiteral("本任务歌词模型"), m_template));

    m_scheduled = toggle(QStringLiteral("每天定时执行"), "scheduled", [this](bool on) { edit([&](DailyMusicPlan &p) { p.scheduled = on; }); });
    l->addWidget(m_scheduled);
    m_scheduleBox = new QWidget;
    auto *schedule = new QVBoxLayout(m_scheduleBox);
    schedule->setContentsMargins(0, 0, 0, 0);
    auto *days = new QHBoxLayout;
    const QStringList dayNames{QStringLiteral("日"), QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                               QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六")};
    for (qint64 i = 0; i < 7; ++i) {
        auto *day = new QCheckBox(dayNames[i]);
        day->setObjectName(QStringLiteral("weekday:%1").arg(i));
        connect(day, &QCheckBox::clicked, this, [this, i](bool on) {
            QList<qint64> list = m_draft.weekdays.value_or(QList<qint64>{0, 1, 2, 3, 4, 5, 6});
            if (on && !list.contains(i))
                list.append(i);
            if (!on) {
                list.removeAll(i);
                if (list.isEmpty()) { // at least one day stays selected
                    sync();
                    return;
                }
            }
            edit([&](DailyMusicPlan &p) { p.weekdays = list; });
        });
        m_weekdays << day;
        days->addWidget(day);
    }
    days->addStretch(1);
    schedule->addLayout(days);
    auto *clock = new QHBoxLayout;
    m_hour = new QSpinBox;
    m_hour->setObjectName(QStringLiteral("hour"));
    m_hour->setRange(0, 23);
    m_hour->setSuffix(QStringLiteral(" 点"));
    connect(m_hour, &QSpinBox::valueChanged, this, [this](int v) {
        if (v != m_draft.hour)
            edit([&](DailyMusicPlan &p) { p.hour = v; });
    });
    m_minute = new QSpinBox;
    m_minute->setObjectName(QStringLiteral("minute"));
    m_minute->setRange(0, 59);
    m_minute->setSuffix(QStringLiteral(" 分"));
    connect(m_minute, &QSpinBox::valueChanged, this, [this](int v) {
        if (v != m_draft.minute)
            edit([&](DailyMusicPlan &p) { p.minute = v; });
    });
    clock->addWidget(m_hour);
    clock->addWidget(m_minute);
    clock->addStretch(1);
    schedule->addLayout(clock);
    l->addWidget(m_scheduleBox);

    m_enabled = toggle(QStringLiteral("选中此任务"), "enabled", [this](bool on) { edit([&](DailyMusicPlan &p) { p.enabled = on; }); });
    m_autoUpload = toggle(QStringLiteral("生成并保存两个版本后自动上传"), "autoUpload",
                          [this](bool on) { edit([&](DailyMusicPlan &p) { p.autoUpload = on; }); });
    l->addWidget(m_enabled);
    l->addWidget(m_autoUpload);
    m_folder = hint();
    m_folder->setObjectName(QStringLiteral("outputFolder"));
    l->addWidget(m_folder);
    auto *folders = new QHBoxLayout;
    auto *chooseFolder = new QPushButton(QStringLiteral("选择成品目录…"));
    chooseFolder->setObjectName(QStringLiteral("chooseFolder"));
    connect(chooseFolder, &QPushButton::clicked, this, &DailyPlanEditor::chooseOutputFolder);
    auto *currentFolder = new QPushButton(QStringLiteral("使用当前成品目录"));
    currentFolder->setObjectName(QStringLiteral("currentFolder"));
    connect(currentFolder, &QPushButton::clicked, this,
            [this] { edit([&](DailyMusicPlan &p) { p.outputFolder = m_app.outputFolder(); }); });
    folders->addWidget(chooseFolder);
    folders->addWidget(currentFolder);
    folders->addStretch(1);
    l->addLayout(folders);
    m_runs = new QVBoxLayout;
    m_runs->setSpacing(12);
    l->addLayout(m_runs);
    l->addStretch(1);
    return form;
}

void DailyPlanEditor::edit(const std::function<void(DailyMusicPlan &)> &change)
{
    const DailyMusicPlan before = m_draft;
    change(m_draft);
    // The reactions answer the user's edits only, never the sheet's opening.
    if (m_draft.accountID != before.accountID) {
        const QList<FanqieMusician> list = musicians();
        m_draft.musicianID = list.isEmpty() ? QString() : list.first().id;
        m_draft.musicianName = list.isEmpty() ? QString() : list.first().name;
    }
    if (m_draft.musicianID != before.musicianID) {
        m_draft.musicianName.clear();
        for (const FanqieMusician &m : musicians())
            if (m.id == m_draft.musicianID) {
                m_draft.musicianName = m.name;
                break;
            }
    }
    if (m_draft.mode != before.mode) {
        if (m_draft.mode != u"original") {
            m_useRank = true;
            if (!m_draft.sourceRankID && !m_app.referenceRanks().isEmpty()) {
                m_draft.sourceRankID = m_app.referenceRanks().first().id;
                m_draft.sourceRankName = m_app.referenceRanks().first().name;
            }
        } else if (!m_useRank) {
            m_draft.references.clear();
        }
    }
    sync();
}

void DailyPlanEditor::setError(const QString &text)
{
    m_error = text;
    m_errorLine->setText(text);
}

void DailyPlanEditor::save()
{
    if (!m_draft.signingIdentity)
        m_draft.signingIdentity = QStringLiteral("personal");
    const QList<FanqieMusician> list = musicians();
    const auto member = [&](const QString &id) {
        return std::any_of(list.begin(), list.end(), [&](const FanqieMusician &m) { return m.id == id; });
    };
    const auto refuse = [this](const QString &text) {
        setError(text);
        sync();
    };
    if (!member(m_draft.musicianID))
        return refuse(QStringLiteral("请选择此账号已绑定的音乐人。"));
    QList<FanqieMusician> singers;
    for (const FanqieMusician &s : m_draft.additionalSingers.value_or(QList<FanqieMusician>{}))
        if (s.id != m_draft.musicianID && member(s.id))
            singers << s;
    m_draft.additionalSingers = singers;
    if (m_draft.mode != u"original" && !m_useRank)
        return refuse(QStringLiteral("请为仿写任务选择自动采集的酷狗榜单。"));
    if (!m_useTXT)
        m_draft.titlesFile.reset();
    if (m_useTXT && (m_draft.mode != u"original" || !m_draft.titlesFile))
        return refuse(QStringLiteral("请选择原创任务和 TXT 歌名文件"));
    if (m_useTXT)
        m_useRank = false;
    if (!m_useRank) {
        m_draft.sourceRankID.reset();
        m_draft.sourceRankName.reset();
        m_draft.references.clear();
    }
    m_draft.name = planName(m_draft);
    const bool isNew = std::none_of(m_app.dailyPlans().begin(), m_app.dailyPlans().end(),
                                    [&](const DailyMusicPlan &p) { return p.id == m_draft.id; });
    if (!m_app.saveDailyPlan(m_draft))
        return refuse(m_app.dailyMessage());
    const DailyMusicPlan saved = m_draft;
    AppModel &app = m_app;
    accept();
    if (isNew && !saved.scheduled.value_or(false))
        app.startArtistPlan(saved.id);
}

std::optional<QString> DailyPlanEditor::chooseFile(const QString &title, const QString &filter)
{
    if (choosers.file)
        return choosers.file(this, title, filter);
    const QString path = QFileDialog::getOpenFileName(this, title, QString(), filter);
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

void DailyPlanEditor::chooseCover()
{
    const std::optional<QString> file = chooseFile(QStringLiteral("选择图片"), QStringLiteral("图片 (*.png *.jpg *.jpeg)"));
    if (!file || file->isEmpty())
        return;
    const QString folder = coverFolderRoot() + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    try {
        checkCoverSource(*file);
        if (!QDir().mkpath(folder))
            throw HvError(QStringLiteral("无法创建文件夹：") + folder);
        // No decode may ask for more than a full-size picture's memory.
        const int limit = QImageReader::allocationLimit();
        const auto restore = qScopeGuard([limit] { QImageReader::setAllocationLimit(limit); });
        QImageReader::setAllocationLimit(coverSideLimit * coverSideLimit * 4 / (1024 * 1024));
        const QString cover = SongArtifactStore::prepareReleaseCover(*file, folder);
        edit([&](DailyMusicPlan &p) { p.batchCoverPath = cover; });
    } catch (const std::exception &e) {
        setError(QStringLiteral("封面保存失败：") + errorText(e));
    }
}

void DailyPlanEditor::chooseTitlesFile()
{
    const std::optional<QString> file = chooseFile(QStringLiteral("选择 TXT 文件"), QStringLiteral("文本文件 (*.txt)"));
    if (!file)
        return;
    m_useRank = false;
    edit([&](DailyMusicPlan &p) { p.titlesFile = file->isEmpty() ? std::nullopt : file; });
}

void DailyPlanEditor::chooseOutputFolder()
{
    std::optional<QString> folder;
    const QString title = QStringLiteral("选择本任务成品目录");
    if (choosers.folder) {
        folder = choosers.folder(this, title, m_draft.outputFolder);
    } else {
        const QString path = QFileDialog::getExistingDirectory(this, title, m_draft.outputFolder);
        if (!path.isEmpty())
            folder = path;
    }
    if (folder && !folder->isEmpty())
        edit([&](DailyMusicPlan &p) { p.outputFolder = *folder; });
}

void DailyPlanEditor::addMusician()
{
    if (!m_manager.addKnownMusician(m_draft.accountID, m_newArtistName, m_newArtistID)) {
        setError(m_manager.message());
        return;
    }
    edit([&](DailyMusicPlan &p) { p.musicianID = m_newArtistID.trimmed(); });
    m_draft.musicianName = m_newArtistName.trimmed();
    m_showAddArtist = false;
    sync();
}

void DailyPlanEditor::continueRun(const DailyMusicRun &shown)
{
    m_app.retryDailyPlan(m_draft.id, shown.id);
    DailyMusicRun run = shown;
    for (const DailyMusicRun &r : m_app.dailyRuns())
        if (r.id == shown.id) {
            run = r;
            break;
        }
    m_manager.continueArtistRun(run, m_app.dailyPlans(), m_app.generationRecords(), m_app.outputFolder(), false);
}

void DailyPlanEditor::loadCategories()
{
    detach(fetchCategories(QPointer<DailyPlanEditor>(this), &m_app,
                           [](DailyPlanEditor *editor, std::optional<QStringList> categories) {
                               // An answer after the sheet closed changes nothing.
                               if (categories && !editor->m_closed) {
                                   editor->m_categories = std::move(*categories);
                                   editor->sync();
                               }
                               Q_EMIT editor->categoriesAnswered();
                           }),
           "loadTaskCategories");
}

void DailyPlanEditor::syncSoon()
{
    if (m_syncQueued)
        return;
    m_syncQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_syncQueued = false;
        sync();
    });
}

void DailyPlanEditor::sync()
{
    const DailyMusicPlan &d = m_draft;
    const bool original = d.mode == u"original";
    QList<QPair<QString, QString>> options;
    for (const FanqieAccount &a : m_manager.accounts())
        options.append({a.label, a.id});
    showOptions(m_account, options, d.accountID);
    options = {{QStringLiteral("请选择艺人"), QString()}};
    for (const FanqieMusician &m : musicians())
        options.append({m.name + QStringLiteral(" · ") + m.id, m.id});
    showOptions(m_musician, options, d.musicianID);
    syncSingers();
    {
        const QSignalBlocker a(m_identity), b(m_speed);
        m_identity->setCurrentIndex(m_identity->findData(d.signingIdentity.value_or(QStringLiteral("personal"))));
        m_speed->setCurrentIndex(d.fastReleaseMode.value_or(true) ? 0 : 1);
    }
    m_company->setVisible(d.signingIdentity == u"company");
    if (m_company->text() != d.signingCompany.value_or(QString()))
        m_company->setText(d.signingCompany.value_or(QString()));
    m_addBox->setVisible(m_showAddArtist);

    m_defaultCover->setVisible(d.batchCoverPath.has_value());
    if (d.batchCoverPath.value_or(QString()) != m_previewPath) {
        m_previewPath = d.batchCoverPath.value_or(QString());
        m_preview = QPixmap();
        QImageReader reader(m_previewPath);
        const QSize size = reader.size();
        if (!m_previewPath.isEmpty() && size.isValid() && size.width() <= coverSideLimit && size.height() <= coverSideLimit) {
            const QImage image = reader.read();
            if (!image.isNull())
                m_preview = LibraryCatalogue::roundedFill(image, 80);
        }
        m_coverPreview->setPixmap(m_preview);
    }
    m_coverPreview->setVisible(!m_preview.isNull());
    m_coverHint->setText(d.batchCoverPath ? QStringLiteral("已指定本批封面（所有版本共用）")
                                          : QStringLiteral("默认使用歌曲原封面；指定后本批所有歌曲与版本共用此图。"));

    m_mode->present({{QStringLiteral("原创"), QStringLiteral("original")},
                  {QStringLiteral("仿写"), QStringLiteral("copywrite")},
                  {QStringLiteral("超级仿写"), QStringLiteral("parody")}},
                 d.mode);
    if (!m_count->isModified()) // never rewritten under the user's typing ("-" on the way to "-3")
        m_count->setText(QLocale().toString(d.count));
    m_countHint->setText(QStringLiteral("首 · %1 个版本").arg(2 * std::max<qint64>(d.count, 0)));
    if (original)
        m_source->present({{QStringLiteral("情感语录"), false}, {QStringLiteral("榜单同名歌曲"), true}}, m_useRank);
    else
        m_source->present({{QStringLiteral("酷狗榜单"), true}}, m_useRank ? QVariant(true) : QVariant());

    m_rankBox->setVisible(m_useRank);
    m_referencesBox->setVisible(!m_useRank && !original);
    m_themeNote->setVisible(!m_useRank && original);
    options = {{QStringLiteral("请选择榜单"), QStringLiteral("0")}};
    for (const ReferenceRank &r : m_app.referenceRanks())
        options.append({r.name, QString::number(r.id)});
    showOptions(m_rank, options, QString::number(d.sourceRankID.value_or(0)));
    m_rankHint->setText(m_app.rankLoadMessage());
    m_references->setText(QStringLiteral("已保存参考歌曲 %1 首；推荐选择酷狗榜单，每天自动采集并去重。").arg(d.references.size()));

    m_txt->setVisible(original);
    m_txt->setChecked(m_useTXT);
    m_txtBox->setVisible(original && m_useTXT);
    m_titlesFile->setText(d.titlesFile.value_or(QStringLiteral("请选择 UTF-8 文件，每行一个歌名")));
    m_categoryBox->setVisible(original && !m_useTXT && !m_useRank);
    options = {{QStringLiteral("全部品类"), QString()}};
    for (const QString &c : std::as_const(m_categories))
        options.append({c, c});
    showOptions(m_category, options, d.themeCategory.value_or(QString()));

    // Shown as the stored, cleaned list after every edit.
    const QString pool = d.secondSuffixPool.value_or(QStringList{}).join(u'\n');
    if (m_suffixes->toPlainText() != pool) {
        const QSignalBlocker quiet(m_suffixes);
        const int position = m_suffixes->textCursor().position();
        m_suffixes->setPlainText(pool);
        QTextCursor cursor = m_suffixes->textCursor();
        cursor.setPosition(std::min<int>(position, int(pool.size())));
        m_suffixes->setTextCursor(cursor);
    }
    if (m_prompt->toPlainText() != d.customPrompt.value_or(QString())) {
        const QSignalBlocker quiet(m_prompt);
        m_prompt->setPlainText(d.customPrompt.value_or(QString()));
    }
    if (m_style->text() != d.style)
        m_style->setText(d.style);
    options = {{QStringLiteral("沿用总设置"), QString()}};
    for (const LyricStyleTemplate &t : m_app.lyricTemplates())
        options.append({t.name, t.id});
    showOptions(m_template, options, d.taskLyricTemplateID.value_or(QString()));

    m_scheduled->setChecked(d.scheduled.value_or(false));
    m_scheduleBox->setVisible(d.scheduled.value_or(false));
    for (qint64 i = 0; i < 7; ++i)
        m_weekdays[i]->setChecked(!d.weekdays || d.weekdays->contains(i));
    {
        const QSignalBlocker a(m_hour), b(m_minute);
        m_hour->setValue(int(d.hour));
        m_minute->setValue(int(d.minute));
    }
    m_enabled->setChecked(d.enabled);
    m_autoUpload->setChecked(d.autoUpload);
    m_folder->setText(QStringLiteral("成品目录：") + (d.outputFolder.isEmpty() ? QStringLiteral("尚未选择") : d.outputFolder));
    syncRuns();
    m_errorLine->setText(m_error);
    const bool stored = std::any_of(m_app.dailyPlans().begin(), m_app.dailyPlans().end(),
                                    [&](const DailyMusicPlan &p) { return p.id == d.id; });
    m_save->setText(stored || d.scheduled.value_or(false) ? QStringLiteral("保存任务") : QStringLiteral("保存并立即执行"));
}

void DailyPlanEditor::syncSingers()
{
    QList<QPair<QString, bool>> wanted;
    const QList<FanqieMusician> list = musicians();
    for (const FanqieMusician &m : list) {
        if (m.id == m_draft.musicianID)
            continue;
        const bool on = m_draft.additionalSingers
                        && std::any_of(m_draft.additionalSingers->begin(), m_draft.additionalSingers->end(),
                                       [&](const FanqieMusician &s) { return s.id == m.id; });
        wanted.append({m.id, on});
    }
    QList<QCheckBox *> boxes;
    for (int i = 0; i < m_singers->count(); ++i)
        if (auto *b = qobject_cast<QCheckBox *>(m_singers->itemAt(i)->widget()))
            boxes << b;
    bool same = boxes.size() == wanted.size();
    for (qsizetype i = 0; same && i < boxes.size(); ++i)
        same = boxes[i]->property("musicianID").toString() == wanted[i].first;
    if (!same) {
        for (QCheckBox *b : std::as_const(boxes)) {
            m_singers->removeWidget(b);
            b->deleteLater();
        }
        boxes.clear();
        for (const FanqieMusician &m : list) {
            if (m.id == m_draft.musicianID)
                continue;
            auto *box = new QCheckBox(m.name);
            box->setObjectName(QStringLiteral("singer"));
            box->setProperty("musicianID", m.id);
            const FanqieMusician singer = m;
            connect(box, &QCheckBox::clicked, this, [this, singer](bool on) {
                edit([&](DailyMusicPlan &p) {
                    QList<FanqieMusician> singers = p.additionalSingers.value_or(QList<FanqieMusician>{});
                    singers.removeIf([&](const FanqieMusician &s) { return s.id == singer.id; });
                    if (on)
                        singers.append(singer);
                    p.additionalSingers = singers;
                });
            });
            m_singers->addWidget(box);
            boxes << box;
        }
    }
    for (qsizetype i = 0; i < boxes.size(); ++i)
        boxes[i]->setChecked(wanted[i].second);
}

void DailyPlanEditor::syncRuns()
{
    QList<DailyMusicRun> runs;
    for (const DailyMusicRun &r : m_app.dailyRuns())
        if (r.planID == m_draft.id)
            runs.append(r);
    if (runs.size() > 7)
        runs = runs.mid(runs.size() - 7);
    std::reverse(runs.begin(), runs.end());
    while (QLayoutItem *item = m_runs->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    const bool busy = m_app.dailyRunning() || m_manager.isWorking();
    for (const DailyMusicRun &run : std::as_const(runs)) {
        auto *block = new QWidget;
        block->setObjectName(QStringLiteral("run:") + run.id);
        auto *l = new QVBoxLayout(block);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(6);
        l->addWidget(hint(run.day.left(10) + QStringLiteral(" · ") + run.state + QStringLiteral(" · ")
                          + QString::number(run.submitted) + u'/' + QString::number(run.requestIDs.size())
                          + QStringLiteral(" · ") + run.detail));
        QLabel *blocker = hint(m_manager.artistRunBlocker(run, m_app.generationRecords(), m_draft.autoUpload));
        blocker->setObjectName(QStringLiteral("blocker"));
        l->addWidget(blocker);
        auto *resume = new QPushButton(QStringLiteral("继续执行此批"));
        resume->setObjectName(QStringLiteral("continueRun"));
        resume->setEnabled(!busy);
        connect(resume, &QPushButton::clicked, this, [this, run] { continueRun(run); });
        l->addWidget(resume, 0, Qt::AlignLeft);
        m_runs->addWidget(block);
    }
}

} // namespace hv
