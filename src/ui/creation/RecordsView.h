#pragma once

#include <QWidget>

namespace hv {

class AppModel;

// The content of the task-centre window "任务中心": every generation record in one table. It has
// none of the task page's filters, search or hide list.
class RecordsView : public QWidget
{
    Q_OBJECT
public:
    explicit RecordsView(AppModel &app, QWidget *parent = nullptr);
};

} // namespace hv
