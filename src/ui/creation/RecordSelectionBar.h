#pragma once

#include <QSet>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace hv {

struct PageContext;

// Ticks and hides records of the task page (task mode) or release jobs of the release record pages
// (release mode). It hides nothing itself: its delete buttons hand the ids to the frame's delete
// confirmation. The page hands it the ids it lists now (visible) and all it holds that are not
// hidden (all) whenever they change.
class RecordSelectionBar : public QWidget
{
    Q_OBJECT
public:
    RecordSelectionBar(const PageContext &context, bool release, QWidget *parent = nullptr);

    void setIDs(const QSet<QString> &visibleIDs, const QSet<QString> &allIDs);
    // The mode's ticks that are still among all ids.
    QSet<QString> selected() const;

private:
    QSet<QString> selection() const;
    void setSelection(const QSet<QString> &ids);
    void handOff(const QSet<QString> &ids);
    void restore();
    bool canRestore() const;
    void refresh();

    const PageContext &m_context;
    bool m_release;
    QSet<QString> m_visible;
    QSet<QString> m_all;
    QLabel *m_count;
    QPushButton *m_deleteSelected;
    QPushButton *m_deleteAll;
    QPushButton *m_restore;
};

} // namespace hv
