/*
 * Builds a fixed-size settings form whose controls write user edits straight into the AppModel and
 * are refreshed by the model's change signals. The constructor loads the remembered cleanup age,
 * runs the section builders once and puts their widgets into a scrolling form above a save button.
 * Cleanup is the one flow that keeps state here: an age leads to a plan from previewCleanup,
 * requestCleanup asks for confirmation when that plan has records, and confirmCleanup carries it
 * out and previews again. Those steps share the age, the record flag and the latest plan.
 */
#include "ui/shell/SettingsView.h"
#include "base/Detach.h"
#include "app/AppModel.h"
#include "base/Errors.h"
#include "ui/shell/Theme.h"
#include "ui/shell/ViewPieces.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

// The view's images live in the widgets library; a static library needs its resources pulled in.
static void initSettingsResources()
{
    // The macro declares the resource's init function where it is expanded, so this helper has to
    // stay outside namespace hv; inside it the name would be looked up in hv and fail to link.
    Q_INIT_RESOURCE(settings);
}

namespace hv {

namespace {

// One fixed choice of a picker: label is what the user reads, value is stored as the combo item's
// data and is what goes to and comes from the model.
struct Option
{
    QString label;
    QString value;
};

// The function-local static is built on first use and lives until the program ends, so callers may
// keep the reference.
const QList<Option> &modelVersions()
{
    static const QList<Option> options{
        {QStringLiteral("V6 · 标准（chirp-hawk）"), QStringLiteral("chirp-hawk")},
        {QStringLiteral("V6 · Wild（chirp-hawk-wild）"), QStringLiteral("chirp-hawk-wild")},
        {QStringLiteral("V6 · Mini（chirp-goose）"), QStringLiteral("chirp-goose")}};
    return options;
}

const QList<Option> &vocalGenders()
{
    static const QList<Option> options{{QStringLiteral("自动"), QStringLiteral("auto")},
                                       {QStringLiteral("男声"), QStringLiteral("male")},
                                       {QStringLiteral("女声"), QStringLiteral("female")}};
    return options;
}

// The text spells out the limit that previewCleanup checks against maxCleanupDays; change both
// together.
const QString rangeMessage = QStringLiteral("请输入0至36500的整数天数");

// Makes a wrapping label without a parent; the layout it is later added to gives it an owner.
QLabel *text(const QString &content, TextStyle style = TextStyle::Body, const char *role = "ink")
{
    auto *label = new QLabel(content);
    // Model strings such as the account or a message are shown here too, and without this a label
    // would guess at rich text and interpret markup in them.
    label->setTextFormat(Qt::PlainText);
    label->setFont(textFont(style));
    label->setWordWrap(true);
    setRole(label, role);
    return label;
}

QLabel *caption(const QString &content, bool secondary)
{
    return text(content, TextStyle::Caption, secondary ? "muted" : "ink");
}

// Makes a push button without a parent. The name becomes the object name, and a null role leaves
// the button's role unset.
QPushButton *button(const QString &label, const char *name, const char *role = nullptr)
{
    auto *b = new QPushButton(label);
    b->setObjectName(QString::fromLatin1(name));
    b->setCursor(Qt::PointingHandCursor);
    // In a QDialog push buttons are auto-default, so Return would press whichever one has the
    // focus instead of the save button.
    b->setAutoDefault(false);
    if (role)
        setRole(b, role);
    return b;
}

// Lays the widgets out left to right in the given order, which cleanupSection relies on when it
// fetches one by index. Pass stretch as false when the caller appends its own widget that should
// take the remaining width.
QHBoxLayout *row(std::initializer_list<QWidget *> widgets, bool stretch = true)
{
    auto *l = new QHBoxLayout;
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(10);
    for (QWidget *w : widgets)
        l->addWidget(w);
    if (stretch)
        l->addStretch(1);
    return l;
}

// One labelled picker row: the label at the left, the choices at the right.
QHBoxLayout *pickerRow(const QString &label, QComboBox *combo)
{
    auto *l = new QHBoxLayout;
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(text(label));
    l->addStretch(1);
    combo->setMinimumWidth(260);
    l->addWidget(combo);
    return l;
}

// A picker over fixed options bound to a string property: the choice follows the model, and a
// user's choice sets the model.
QComboBox *picker(const char *name, const QList<Option> &options, AppModel &app,
                  const QString &(AppModel::*getter)() const, void (AppModel::*setter)(const QString &),
                  void (AppModel::*changed)())
{
    auto *combo = new QComboBox;
    combo->setObjectName(QString::fromLatin1(name));
    for (const Option &o : options)
        combo->addItem(o.label, o.value);
    // A model value that is not among the options makes findData return -1, which leaves the combo
    // with nothing selected rather than showing a wrong choice.
    const auto sync = [combo, &app, getter] { combo->setCurrentIndex(combo->findData((app.*getter)())); };
    sync();
    // With the combo as context object, the connection ends when the combo is destroyed, so sync
    // cannot run on a dangling pointer.
    QObject::connect(&app, changed, combo, sync);
    // The activated signal comes from user choices only, not from setCurrentIndex, so sync does
    // not write back into the model.
    QObject::connect(combo, &QComboBox::activated, &app,
                     [combo, &app, setter](int index) { (app.*setter)(combo->itemData(index).toString()); });
    return combo;
}

// A labelled group of rows in the form, with thin rules between the rows.
class FormSection
{
public:
    // The helper is a local of each section builder; only the widget tree made here outlives it.
    // That tree has no parent until the view's constructor adds it to the form's layout.
    FormSection(const QString &title, const char *name)
    {
        widget = new QWidget;
        widget->setObjectName(QString::fromLatin1(name));
        auto *outer = new QVBoxLayout(widget);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(6);
        QLabel *header = text(title, TextStyle::Subheadline, "muted");
        header->setObjectName(QStringLiteral("sectionTitle"));
        QFont f = header->font();
        f.setWeight(QFont::DemiBold);
        header->setFont(f);
        header->setContentsMargins(4, 0, 0, 0);
        outer->addWidget(header);
        auto *group = new QFrame;
        setRole(group, "settingsGroup");
        box = new QVBoxLayout(group);
        box->setContentsMargins(16, 4, 16, 4);
        box->setSpacing(0);
        outer->addWidget(group);
    }
    // Wraps the layout in a widget so that it can go through the other overload. The margins set
    // by the caller are overwritten, because the row's holder supplies the vertical spacing.
    void add(QLayout *layout)
    {
        auto *holder = new QWidget;
        layout->setContentsMargins(0, 0, 0, 0);
        holder->setLayout(layout);
        add(holder);
    }
    // Appends a row inside its own holder, whose vertical layout leaves space for note() to add
    // lines below the content.
    void add(QWidget *content)
    {
        // The rule goes before each row but the first, so rows and rules alternate and the last
        // item in the box is a row holder, not a rule. note() depends on that.
        if (box->count() > 0) {
            auto *rule = new QFrame;
            setRole(rule, "settingsRule");
            box->addWidget(rule);
        }
        auto *holder = new QWidget;
        auto *l = new QVBoxLayout(holder);
        l->setContentsMargins(0, 8, 0, 8);
        l->setSpacing(4);
        l->addWidget(content);
        box->addWidget(holder);
    }
    // Explanatory lines belong to the row above them, without a rule between.
    void note(QLabel *label)
    {
        // At least one row must have been added before this, since the last item is taken without
        // a check. The cast below holds because add() gives each holder a QVBoxLayout.
        auto *holder = box->itemAt(box->count() - 1)->widget();
        static_cast<QVBoxLayout *>(holder->layout())->addWidget(label);
    }

    // The section's outermost widget, handed back by the builder as its result.
    QWidget *widget;
    // The layout inside the framed group, holding row holders and the rules between them.
    QVBoxLayout *box;
};

// Fills the colour placeholders with the theme's current values by plain text replacement. No
// placeholder is the beginning of another, so the order of the replacements is free; a new name
// such as "@line2" would be damaged by the "@line" step if that ran first.
QString settingsStyleSheet()
{
    QString s = QStringLiteral(R"(
#hvSettingsView { background: @background; }
#hvSettingsView QScrollArea, #hvSettingsView QScrollArea > QWidget > QWidget { background: transparent; }
QFrame[hvRole="settingsGroup"] { background: @panel; border: 1px solid @line; border-radius: 12px; }
QFrame[hvRole="settingsRule"] { background: @line; border: none; min-height: 1px; max-height: 1px; }
QPushButton[hvRole="stepper"] { padding: 2px 0; min-width: 30px; max-width: 30px; font-weight: 600; }
QCheckBox { color: @ink; spacing: 8px; }
#hvSettingsView QComboBox { padding: 5px 30px 5px 10px; }
)");
    s.replace(QStringLiteral("@background"), Theme::css(Theme::background()));
    s.replace(QStringLiteral("@panel"), Theme::css(Theme::panel()));
    s.replace(QStringLiteral("@line"), Theme::css(Theme::line()));
    s.replace(QStringLiteral("@ink"), Theme::css(Theme::ink()));
    return s;
}

} // namespace

SettingsView::SettingsView(AppModel &app, QWidget *parent) : QWidget(parent), m_app(app)
{
    initSettingsResources();
    setObjectName(QStringLiteral("hvSettingsView"));
    // A plain QWidget subclass does not paint the background from its style sheet unless this
    // attribute is set.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(settingsStyleSheet());
    setFixedSize(viewWidth, viewHeight);

    // The remembered age counts only when it is a whole number of days.
    m_cleanupDays = m_app.settings().integer(retentionKey).value_or(7);
    // Assigned before the view can be shown. The refresh button and showEvent look the member up
    // at the time of the call, so replacing it later redirects both.
    refreshLyricTemplates = [this] { m_app.refreshLyricTemplates(true); };

    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(12, 12, 12, 12);
    l->setSpacing(12);

    auto *scroll = m_scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("settingsForm"));
    auto *sections = new QVBoxLayout(form);
    sections->setContentsMargins(8, 6, 12, 6);
    sections->setSpacing(14);
    // The list order is the order on screen. The remembered age must already be loaded at this
    // point, because cleanupSection puts it into the days field while building.
    for (QWidget *section : {accountSection(), lyricTemplateSection(), arrangementSection(), batchSection(),
                             cleanupSection()})
        sections->addWidget(section);
    // Takes up spare height, so the sections stay together at the top when they are shorter than
    // the viewport.
    sections->addStretch(1);
    scroll->setWidget(form);
    l->addWidget(scroll, 1);

    m_saveButton = button(QStringLiteral("保存设置"), "saveSettings", "primary");
    // Qt acts on the default button only inside a dialog; keyPressEvent covers Return when the
    // view sits in another kind of window.
    m_saveButton->setDefault(true);
    m_saveButton->setMinimumWidth(120);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { m_app.saveSettings(); });
    // This row is a sibling of the scroll area, not part of the form, so the save button stays in
    // sight while the form scrolls.
    auto *closing = new QHBoxLayout;
    closing->setContentsMargins(8, 0, 12, 4);
    closing->addStretch(1);
    closing->addWidget(m_saveButton);
    l->addLayout(closing);
}

SettingsView::~SettingsView() = default;

// The account and balance lines start from the model's current text and are replaced whenever it
// signals a change; the buttons only start actions and do not touch the labels themselves.
QWidget *SettingsView::accountSection()
{
    FormSection s(QStringLiteral("接口"), "accountSection");

    QLabel *account = text(QStringLiteral("当前账号：") + m_app.loginEmail());
    account->setObjectName(QStringLiteral("accountLine"));
    connect(&m_app, &AppModel::loginEmailChanged, account,
            [this, account] { account->setText(QStringLiteral("当前账号：") + m_app.loginEmail()); });
    s.add(account);

    QPushButton *refresh = button(QStringLiteral("刷新积分"), "refreshBalance");
    QPushButton *signOut = button(QStringLiteral("退出登录"), "signOut");
    connect(refresh, &QPushButton::clicked, &m_app, [this] { detach(m_app.verifyLogin(), "verifyLogin"); });
    connect(signOut, &QPushButton::clicked, &m_app, [this] { m_app.logout(); });
    QLabel *balance = text(m_app.balanceText(), TextStyle::Body, "muted");
    balance->setObjectName(QStringLiteral("balanceLine"));
    connect(&m_app, &AppModel::balanceTextChanged, balance, [this, balance] { balance->setText(m_app.balanceText()); });
    // Built without the trailing stretch, so that the balance text, added with stretch factor 1,
    // gets the remaining width to wrap in.
    QHBoxLayout *buttons = row({refresh, signOut}, false);
    buttons->addSpacing(6);
    buttons->addWidget(balance, 1);
    s.add(buttons);

    s.add(pickerRow(QStringLiteral("Suno 版本"),
                    picker("modelVersion", modelVersions(), m_app, &AppModel::mv, &AppModel::setMv,
                           &AppModel::mvChanged)));
    return s.widget;
}

// The template list can change while the view is open, so this section refills its own combo
// instead of using picker(), which fills its items once.
QWidget *SettingsView::lyricTemplateSection()
{
    FormSection s(QStringLiteral("歌词模型"), "lyricTemplateSection");

    auto *combo = new QComboBox;
    combo->setObjectName(QStringLiteral("lyricTemplate"));
    const auto rebuild = [this, combo] {
        // Clearing and refilling moves the current index through intermediate positions; blocking
        // the combo's signals keeps those from being reported as changes.
        const QSignalBlocker block(combo);
        combo->clear();
        for (const LyricStyleTemplate &t : m_app.lyricTemplates())
            combo->addItem(t.name, t.id);
        // clear() has dropped the selection, so it is found again by template id rather than by
        // position. An id that is no longer in the list leaves the combo without a selection.
        combo->setCurrentIndex(combo->findData(m_app.lyricTemplateID()));
    };
    rebuild();
    connect(&m_app, &AppModel::lyricTemplatesChanged, combo, rebuild);
    // Covers a new choice within an unchanged list, where no refill is needed.
    connect(&m_app, &AppModel::lyricTemplateIDChanged, combo,
            [this, combo] { combo->setCurrentIndex(combo->findData(m_app.lyricTemplateID())); });
    connect(combo, &QComboBox::activated, &m_app,
            [this, combo](int index) { m_app.setLyricTemplateID(combo->itemData(index).toString()); });
    s.add(pickerRow(QStringLiteral("歌词预设"), combo));
    s.note(caption(QStringLiteral("系统推荐使用五段原创结构；其他预设使用后台配置的歌词结构与风格，自动同步。Suno "
                                  "编曲提示词独立设置。"),
                   true));

    QPushButton *refresh = button(QStringLiteral("刷新歌词模板"), "refreshTemplates");
    // Calls through the member inside a lambda instead of connecting the function object, so a
    // function assigned later is the one that runs.
    connect(refresh, &QPushButton::clicked, this, [this] { refreshLyricTemplates(); });
    QLabel *message = caption(m_app.lyricTemplateMessage(), false);
    message->setObjectName(QStringLiteral("templateMessage"));
    connect(&m_app, &AppModel::lyricTemplateMessageChanged, message,
            [this, message] { message->setText(m_app.lyricTemplateMessage()); });
    QHBoxLayout *line = row({refresh}, false);
    line->addSpacing(6);
    line->addWidget(message, 1);
    s.add(line);
    return s.widget;
}

// Edits to the prompt and the excluded tags reach the model with every change of text; both fields
// also follow changes made elsewhere.
QWidget *SettingsView::arrangementSection()
{
    FormSection s(QStringLiteral("Suno 编曲提示词"), "arrangementSection");

    auto *intro = new QWidget;
    auto *introLayout = new QVBoxLayout(intro);
    introLayout->setContentsMargins(0, 0, 0, 0);
    introLayout->setSpacing(10);
    introLayout->addWidget(caption(QStringLiteral("下面的编曲描述将用于澜禾音乐生成，可随时修改。"), true));
    auto *vocal = new QWidget;
    vocal->setLayout(pickerRow(QStringLiteral("演唱声线"),
                               picker("vocalGender", vocalGenders(), m_app, &AppModel::vocalGender,
                                      &AppModel::setVocalGender, &AppModel::vocalGenderChanged)));
    introLayout->addWidget(vocal);
    // The caption and the voice picker are added as one row, so no rule is drawn between them and
    // the note that follows lands beneath the picker.
    s.add(intro);
    s.note(caption(QStringLiteral("声线是生成提示，最终演唱效果由音乐模型决定。"), true));

    auto *style = new QPlainTextEdit;
    style->setObjectName(QStringLiteral("arrangementPrompt"));
    style->setFont(textFont(TextStyle::Body));
    style->setMinimumHeight(90);
    style->setFixedHeight(96);
    style->setPlainText(m_app.style());
    // textChanged also fires when setPlainText runs in the handler below. Comparing first stops
    // the two handlers from answering each other without end.
    connect(style, &QPlainTextEdit::textChanged, &m_app, [this, style] {
        if (style->toPlainText() != m_app.style())
            m_app.setStyle(style->toPlainText());
    });
    // Writes only when the texts differ: setPlainText resets the cursor and the undo history,
    // which would disturb the user on each keystroke echoed by the model.
    connect(&m_app, &AppModel::styleChanged, style, [this, style] {
        if (style->toPlainText() != m_app.style())
            style->setPlainText(m_app.style());
    });
    s.add(style);

    auto *negative = new QLineEdit(m_app.negativeTags());
    negative->setObjectName(QStringLiteral("negativeTags"));
    negative->setPlaceholderText(QStringLiteral("排除提示词（negative_tags，可留空）"));
    // textEdited is not emitted by setText, so unlike the prompt editor this direction needs no
    // comparison.
    connect(negative, &QLineEdit::textEdited, &m_app, [this](const QString &t) { m_app.setNegativeTags(t); });
    // Setting the text moves the cursor to the end, so the echo of the user's own typing is
    // skipped.
    connect(&m_app, &AppModel::negativeTagsChanged, negative, [this, negative] {
        if (negative->text() != m_app.negativeTags())
            negative->setText(m_app.negativeTags());
    });
    s.add(negative);
    return s.widget;
}

QWidget *SettingsView::batchSection()
{
    FormSection s(QStringLiteral("批量提交"), "batchSection");

    // Left empty here; the first call of sync fills it.
    QLabel *label = text({});
    label->setObjectName(QStringLiteral("intervalLabel"));
    QPushButton *less = button(QStringLiteral("−"), "intervalDown", "stepper");
    QPushButton *more = button(QStringLiteral("+"), "intervalUp", "stepper");
    // Derives the label and both buttons' enabled state from the model's value, so they agree
    // however the interval was changed. The limits 0 and 60 have to match those in step.
    const auto sync = [this, label, less, more] {
        const qint64 value = m_app.submitInterval();
        label->setText(QStringLiteral("提交间隔 ") + QString::number(value) + QStringLiteral(" 秒（0 为最快）"));
        less->setEnabled(value > 0);
        more->setEnabled(value < 60);
    };
    sync();
    connect(&m_app, &AppModel::submitIntervalChanged, label, sync);
    // Starts from the model's current value, not from the label, and clamps the result: 59 plus 1
    // gives 60, and a further step would compute 61 and be held at 60.
    const auto step = [this](qint64 by) { m_app.setSubmitInterval(std::clamp<qint64>(m_app.submitInterval() + by, 0, 60)); };
    connect(less, &QPushButton::clicked, this, [step] { step(-1); });
    connect(more, &QPushButton::clicked, this, [step] { step(1); });
    auto *stepper = new QHBoxLayout;
    stepper->setContentsMargins(0, 0, 0, 0);
    stepper->setSpacing(4);
    stepper->addWidget(label);
    stepper->addStretch(1);
    stepper->addWidget(less);
    stepper->addWidget(more);
    s.add(stepper);
    s.note(caption(QStringLiteral("提交后立即进入后台轮询，不等待上一首生成完成。"), true));
    return s.widget;
}

// Builds the cleanup controls and keeps pointers to those that later methods update: the days
// field, the clean button, the summary and the message line.
QWidget *SettingsView::cleanupSection()
{
    FormSection s(QStringLiteral("本机素材与记录清理"), "cleanupSection");

    auto *intro = new QWidget;
    auto *introLayout = new QVBoxLayout(intro);
    introLayout->setContentsMargins(0, 0, 0, 0);
    introLayout->setSpacing(10);
    introLayout->addWidget(caption(QStringLiteral("按任务完成时间清除下载的歌曲、封面、歌词及本地记录。保留选题去重历史、"
                                                  "账号登录和网站记录；正在生成及待发行素材自动跳过。"),
                                   true));
    auto *quick = new QHBoxLayout;
    quick->setContentsMargins(0, 0, 0, 0);
    quick->setSpacing(8);
    // Each entry pairs a label with an age in days and an object name; 0 days stands for all
    // finished material.
    for (const auto &[label, days, name] : {std::tuple{"三天前", 3, "quick3"}, std::tuple{"一周前", 7, "quick7"},
                                            std::tuple{"一月前", 30, "quick30"}, std::tuple{"全部已完成素材", 0, "quickAll"}}) {
        QPushButton *b = button(QString::fromUtf8(label), name, "tinted");
        // A plain copy, because lambdas cannot capture structured bindings before C++20.
        const int value = days;
        // A shortcut only sets the age and shows what it would cover; deleting still takes the
        // clean button and its confirmation.
        connect(b, &QPushButton::clicked, this, [this, value] {
            setCleanupDays(value);
            previewCleanup();
        });
        quick->addWidget(b);
    }
    quick->addStretch(1);
    introLayout->addLayout(quick);
    s.add(intro);

    m_daysField = new QLineEdit(QLocale().toString(m_cleanupDays));
    m_daysField->setObjectName(QStringLiteral("cleanupDays"));
    m_daysField->setPlaceholderText(QStringLiteral("天数"));
    m_daysField->setFixedWidth(80);
    m_daysField->setAlignment(Qt::AlignRight);
    // Typing changes the age only; text that is no whole number keeps the last one.
    connect(m_daysField, &QLineEdit::textEdited, this, [this](const QString &typed) {
        // Tries the user's locale first, then plain C notation. In an English locale "1,000" is
        // read as 1000, while "abc" fails both ways and leaves the age alone. Numbers out of
        // range, such as -5 or 40000, are accepted here and refused by previewCleanup.
        bool ok = false;
        qint64 days = QLocale().toLongLong(typed.trimmed(), &ok);
        if (!ok)
            days = QLocale::c().toLongLong(typed.trimmed(), &ok);
        if (ok)
            m_cleanupDays = days;
    });
    // On leaving the field the accepted age is written back, so after 30 and then "abc" it reads
    // 30 again. The shown text and the age used for cleanup therefore match once editing ends.
    connect(m_daysField, &QLineEdit::editingFinished, this, [this] { m_daysField->setText(QLocale().toString(m_cleanupDays)); });
    QHBoxLayout *age = row({text(QStringLiteral("清理多少天前")), m_daysField, text(QStringLiteral("天（0 表示全部）"))});
    // Index 2 is the label after the field, by the order passed to row(). Its width is capped at
    // the size hint so that the trailing stretch takes the spare space.
    age->itemAt(2)->widget()->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    s.add(age);

    auto *toggle = new QCheckBox(QStringLiteral("同时清除本地生成记录"));
    toggle->setObjectName(QStringLiteral("removeRecords"));
    toggle->setChecked(m_removeCleanupRecords);
    connect(toggle, &QCheckBox::toggled, this, [this](bool on) { m_removeCleanupRecords = on; });
    s.add(toggle);

    QPushButton *preview = button(QStringLiteral("统计可清理空间"), "previewCleanup");
    m_cleanupButton = button(QStringLiteral("清理所选范围"), "performCleanup", "destructive");
    // The state is taken once here and then follows cleanupBusyChanged, so a second cleanup cannot
    // be started from the button while the model reports one in progress. Previewing stays
    // available.
    m_cleanupButton->setEnabled(!m_app.cleanupBusy());
    connect(&m_app, &AppModel::cleanupBusyChanged, m_cleanupButton,
            [this] { m_cleanupButton->setEnabled(!m_app.cleanupBusy()); });
    connect(preview, &QPushButton::clicked, this, &SettingsView::previewCleanup);
    connect(m_cleanupButton, &QPushButton::clicked, this, &SettingsView::requestCleanup);

    auto *actions = new QWidget;
    auto *actionsLayout = new QVBoxLayout(actions);
    actionsLayout->setContentsMargins(0, 0, 0, 0);
    actionsLayout->setSpacing(8);
    actionsLayout->addLayout(row({preview, m_cleanupButton}));
    m_summary = caption({}, false);
    m_summary->setObjectName(QStringLiteral("cleanupSummary"));
    // Stays hidden until showPreview has a plan to describe, so it takes no room in the form.
    m_summary->hide();
    actionsLayout->addWidget(m_summary);
    m_cleanupMessage = caption(m_app.cleanupMessage(), false);
    m_cleanupMessage->setObjectName(QStringLiteral("cleanupMessage"));
    // An empty message hides the line, which closes the gap it would leave; the handler below
    // applies the same rule to each change.
    m_cleanupMessage->setVisible(!m_app.cleanupMessage().isEmpty());
    connect(&m_app, &AppModel::cleanupMessageChanged, m_cleanupMessage, [this] {
        m_cleanupMessage->setText(m_app.cleanupMessage());
        m_cleanupMessage->setVisible(!m_app.cleanupMessage().isEmpty());
    });
    actionsLayout->addWidget(m_cleanupMessage);
    s.add(actions);
    return s.widget;
}

// Sets the age from code and keeps the field in step. setText does not emit textEdited, so the
// typing handler is not run. The range is not checked here but in previewCleanup.
void SettingsView::setCleanupDays(qint64 days)
{
    m_cleanupDays = days;
    m_daysField->setText(QLocale().toString(days));
}

// Brings the summary line in step with m_cleanupPreview; call it after each change to that member.
// Without a plan the line is emptied and hidden, and no scrolling is scheduled.
void SettingsView::showPreview()
{
    m_summary->setVisible(m_cleanupPreview.has_value());
    m_summary->setText(m_cleanupPreview ? previewSummary(*m_cleanupPreview) : QString());
    if (!m_cleanupPreview)
        return;
    // The summary is the answer to the button; it sits at the foot of the form, so scroll it into view
    // once the form has been laid out with it.
    QTimer::singleShot(0, this, [this] {
        // The label has just been shown with new text, so layout requests may still be queued.
        // Delivering them now settles the geometry that ensureWidgetVisible reads; with stale
        // positions it would scroll to the wrong place.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Another preview may have failed and hidden the label between scheduling and running
        // this.
        if (m_summary->isVisible())
            m_scroll->ensureWidgetVisible(m_summary, 0, 12);
    });
}

// Afterwards m_cleanupPreview holds a plan for the current age or is empty; an older plan never
// remains after a refused age or a std::exception from the model.
void SettingsView::previewCleanup()
{
    // Both ends are allowed: 0 and 36500 pass, -1 and 36501 are refused. The check also ensures
    // that the narrowing to int below loses nothing.
    if (m_cleanupDays < 0 || m_cleanupDays > maxCleanupDays) {
        m_app.setCleanupMessage(rangeMessage);
        m_cleanupPreview.reset();
        showPreview();
        return;
    }
    // Reached only with an age in range, so a refused value does not replace the remembered one.
    // The age is stored even if making the plan then fails.
    m_app.settings().setInteger(retentionKey, m_cleanupDays);
    try {
        m_cleanupPreview = m_app.previewCacheCleanup(int(m_cleanupDays));
    } catch (const std::exception &e) {
        m_app.setCleanupMessage(errorText(e));
        m_cleanupPreview.reset();
    }
    showPreview();
}

// Makes a new plan first, so the user confirms against the present state and age, not an earlier
// count. If there are no records, the summary alone is the answer and no dialog opens.
void SettingsView::requestCleanup()
{
    previewCleanup();
    if (m_cleanupPreview && !m_cleanupPreview->records.isEmpty())
        presentConfirmation();
}

void SettingsView::confirmCleanup()
{
    // Nothing is deleted without a plan, for example when the method is called before any
    // successful preview.
    if (!m_cleanupPreview)
        return;
    // Copied because m_cleanupPreview can be reset or replaced while the cleanup runs, and
    // previewCleanup below does replace it.
    const CacheCleanupPlan plan = *m_cleanupPreview;
    m_app.performCacheCleanup(plan, m_removeCleanupRecords);
    // Counts again, so the summary no longer describes the plan that was just handed over.
    previewCleanup();
}

void SettingsView::presentConfirmation()
{
    // One confirmation at a time. The QPointer becomes null when the box deletes itself after
    // closing, which lets the next request open a new one.
    if (m_confirmation)
        return;
    auto *box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("cleanupConfirmation"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("澜禾音乐"));
    box->setText(QStringLiteral("确认清除本机素材？"));
    box->setInformativeText(QStringLiteral("歌曲、歌词与封面文件将从本机删除，无法通过软件恢复。网站记录和选题去重历史保留。"));
    QPushButton *confirm = addDestructiveChoice(box, QStringLiteral("取消"), QStringLiteral("确认清除")).confirm;
    // Compares with the confirm button itself, so cancelling, in whatever way, leads to no
    // deletion.
    connect(box, &QMessageBox::buttonClicked, this, [this, confirm](QAbstractButton *clicked) {
        if (clicked == confirm)
            confirmCleanup();
    });
    m_confirmation = box;
    box->setWindowModality(Qt::WindowModal);
    // open() returns at once instead of running a nested event loop; the answer arrives later
    // through buttonClicked.
    box->open();
}

void SettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimised window is restored,
    // and do not fetch the templates again. The function is also tested because calling an empty
    // std::function throws.
    if (!event->spontaneous() && refreshLyricTemplates)
        refreshLyricTemplates();
}

void SettingsView::keyPressEvent(QKeyEvent *event)
{
    // "保存设置" is the window's default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Keys arrive here only if the focused child left them unhandled, so Return in the prompt
        // editor still starts a new line. click() does nothing if the button is disabled.
        m_saveButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

QString SettingsView::fileSizeText(qint64 bytes)
{
    // Below 1000 the exact count is shown without a unit step; negative counts read as 0.
    if (bytes < 1000)
        return QString::number(std::max<qint64>(0, bytes)) + QStringLiteral(" 字节");
    // Each unit carries the largest number of decimals shown for it: none for KB, one for MB, two
    // from GB upwards.
    static const QList<std::pair<const char *, int>> units{{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}};
    double value = double(bytes);
    int unit = -1;
    // The first pass always divides, taking unit from -1 to KB. For 24 600 000 the value becomes
    // 24 600 KB, then 24.6 MB, and the loop stops. Beyond PB there is no further unit, so the
    // number just grows.
    while (unit + 1 < units.size() && (unit < 0 || value >= 1000.0)) {
        value /= 1000.0;
        ++unit;
    }
    // A value that rounds up to the next unit is shown in it (999 999 bytes read "1 MB").
    const int decimals = units[unit].second;
    // Rounds as the formatting will. 999 960 000 bytes are 999.96 MB; with one decimal that rounds
    // to 1000, so the value moves on to 0.99996 GB and reads "1 GB".
    const double scale = std::pow(10.0, decimals);
    if (std::round(value * scale) / scale >= 1000.0 && unit + 1 < units.size()) {
        value /= 1000.0;
        ++unit;
    }
    // Looks the decimals up again because the step above may have moved to a unit with a different
    // count.
    QString number = QLocale().toString(value, 'f', units[unit].second);
    const QChar point = QLocale().decimalPoint().at(0);
    // Zeros are trimmed only after a decimal point; otherwise 100 KB would shrink to 1 KB. With a
    // point, "1.50" becomes "1.5", and "1.00" becomes "1." and then "1".
    if (number.contains(point)) {
        while (number.endsWith(u'0'))
            number.chop(1);
        if (number.endsWith(point))
            number.chop(1);
    }
    return number + u' ' + QString::fromLatin1(units[unit].first);
}

// Depends on the plan alone. With 3 records, 9 files, 24 600 000 bytes and 2 skipped it reads "可清理
// 3 条记录 / 9 个文件 · 24.6 MB；保护或跳过 2 条" where the locale's decimal sign is a point.
QString SettingsView::previewSummary(const CacheCleanupPlan &plan)
{
    return QStringLiteral("可清理 ") + QString::number(plan.records.size()) + QStringLiteral(" 条记录 / ")
           + QString::number(plan.files.size()) + QStringLiteral(" 个文件 · ") + fileSizeText(plan.bytes)
           + QStringLiteral("；保护或跳过 ") + QString::number(plan.skipped) + QStringLiteral(" 条");
}

} // namespace hv
