#include "ui/shell/SystemPrompts.h"
#include "app/AppModel.h"
#include "ui/shell/Sheets.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>

namespace hv {

void showModelAlert(const QString &message, QWidget *parent)
{
    // Not a loop of its own: the alert may come from inside a click on a row that the same change
    // makes anew, and the menu's 退出 stays in reach while it is open.
    auto *box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Information);
    box->setWindowTitle(QStringLiteral("澜禾音乐"));
    box->setTextFormat(Qt::PlainText);
    box->setText(QStringLiteral("澜禾音乐"));
    box->setInformativeText(message);
    // The informative label may interpret markup on its own; outside text must stay plain.
    for (QLabel *label : box->findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    box->setStandardButtons(QMessageBox::Ok);
    if (parent)
        presentSheet(box);
    else
        box->show();
}

void installSystemPrompts(AppModel &model)
{
    QObject::connect(&model, &AppModel::alertRequested, &model,
                     [](const QString &message) { showModelAlert(message, QApplication::activeWindow()); });
    model.setFolderChooser([](const FolderRequest &request) -> std::optional<QString> {
        QFileDialog dialog(QApplication::activeWindow(), request.title);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        dialog.setOption(QFileDialog::ReadOnly, !request.canCreateFolders);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().first();
    });
}

} // namespace hv
