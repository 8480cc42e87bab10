#include "ui/shell/Application.h"
#include "app/AppModel.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

namespace hv {

int runApplication(QApplication &app)
{
    AppModel model;
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("澜禾音乐 · 创作工作室"));
    auto *label = new QLabel(model.balanceText());
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    QObject::connect(&model, &AppModel::balanceTextChanged, label, [&] { label->setText(model.balanceText()); });
    window.setCentralWidget(label);
    window.resize(1180, 760);
    window.show();
    return app.exec();
}

} // namespace hv
