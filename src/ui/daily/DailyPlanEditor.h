#pragma once

#include "daily/DailyTypes.h"

#include <QDialog>
#include <QPixmap>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

namespace hv {

class AppModel;
class FanqieUploadManager;
class SegmentedPicker;

// The sheet "艺人任务" that edits one musician task on a private copy of the plan. Nothing reaches the
// model before save(), except adding a musician to an account, preparing a batch cover and
// continuing a recent batch.
class DailyPlanEditor : public QDialog
{
    Q_OBJECT
public:
    // The modal open panels (a file by title and name filter, a folder by title and starting folder);
    // none when cancelled. Tests answer them; empty members use the system's panels.
    struct Choosers
    {
        std::function<std::optional<QString>(QWidget *parent, const QString &title, const QString &filter)> file;
        std::function<std::optional<QString>(QWidget *parent, const QString &title, const QString &start)> folder;
    };
    static inline Choosers choosers;

    DailyPlanEditor(AppModel &app, FanqieUploadManager &manager, const DailyMusicPlan &plan, QWidget *parent = nullptr);

    const DailyMusicPlan &draft() const { return m_draft; }
    bool useRank() const { return m_useRank; }
    bool useTXT() const { return m_useTXT; }
    const QStringList &taskCategories() const { return m_categories; }
    const QString &error() const { return m_error; }
    // The musicians of the draft's release account.
    QList<FanqieMusician> musicians() const;

    // Checks, normalises and stores the draft; closes the sheet when the model takes it.
    void save();
    // "选择图片": the chosen picture becomes this batch's own cover file.
    void chooseCover();

    // The name a saved plan carries: its musician and the task type's label.
    static QString planName(const DailyMusicPlan &plan);
    // Where each chosen batch cover gets a folder of its own.
    static QString coverFolderRoot();

Q_SIGNALS:
    // The theme category load of this opening has ended, taken or not.
    void categoriesAnswered();

private:
    // An edit of the draft by the user, followed by the musician and task-type reactions.
    void edit(const std::function<void(DailyMusicPlan &)> &change);
    void setError(const QString &text);
    void addMusician();
    void chooseTitlesFile();
    void chooseOutputFolder();
    void continueRun(const DailyMusicRun &shown);
    void loadCategories();
    void sync();
    void syncSoon();
    void syncSingers();
    void syncRuns();
    QWidget *buildForm();
    std::optional<QString> chooseFile(const QString &title, const QString &filter);

    AppModel &m_app;
    FanqieUploadManager &m_manager;
    DailyMusicPlan m_draft;
    bool m_useRank;
    bool m_useTXT;
    QStringList m_categories;
    QString m_newArtistName;
    QString m_newArtistID;
    bool m_showAddArtist = false;
    QString m_error;
    bool m_closed = false;
    bool m_syncQueued = false;
    QString m_previewPath;
    QPixmap m_preview;

    QComboBox *m_account;
    QComboBox *m_musician;
    QVBoxLayout *m_singers;
    QComboBox *m_identity;
    QComboBox *m_speed;
    QLineEdit *m_company;
    QWidget *m_addBox;
    QLineEdit *m_artistName;
    QLineEdit *m_artistID;
    QPushButton *m_defaultCover;
    QLabel *m_coverPreview;
    QLabel *m_coverHint;
    SegmentedPicker *m_mode;
    QLineEdit *m_count;
    QLabel *m_countHint;
    SegmentedPicker *m_source;
    QWidget *m_rankBox;
    QComboBox *m_rank;
    QLabel *m_rankHint;
    QWidget *m_referencesBox;
    QLabel *m_references;
    QLabel *m_themeNote;
    QCheckBox *m_txt;
    QWidget *m_txtBox;
    QLabel *m_titlesFile;
    QWidget *m_categoryBox;
    QComboBox *m_category;
    QPlainTextEdit *m_suffixes;
    QPlainTextEdit *m_prompt;
    QLineEdit *m_style;
    QComboBox *m_template;
    QCheckBox *m_scheduled;
    QWidget *m_scheduleBox;
    QList<QCheckBox *> m_weekdays;
    QSpinBox *m_hour;
    QSpinBox *m_minute;
    QCheckBox *m_enabled;
    QCheckBox *m_autoUpload;
    QLabel *m_folder;
    QVBoxLayout *m_runs;
    QLabel *m_errorLine;
    QPushButton *m_save;
};

} // namespace hv
