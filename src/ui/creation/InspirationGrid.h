#pragma once

#include <QListView>
#include <QStyledItemDelegate>

namespace hv {

class AppModel;
class InspirationListModel;

// A theme card, painted: the selection mark, the title (with " · 已使用" for a used theme), two lines
// of direction and the outline, in the accent colour when selected. Texts are painted as plain text.
class InspirationCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static int cardHeight();
    static QString titleLine(const QString &title, bool used);
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The themes as a grid of two equal columns of cards; a click on a card toggles its theme.
class InspirationGrid : public QListView
{
    Q_OBJECT
public:
    InspirationGrid(AppModel &app, InspirationListModel *themes, QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void updateGrid();
};

} // namespace hv
