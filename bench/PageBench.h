#pragma once

#include "app/AppModel.h"
#include "release/model/FanqieUploadManager.h"
#include "ui/shell/HiddenRecords.h"
#include "ui/shell/PageContext.h"
#include "ui/shell/PageState.h"

namespace hv::bench {

// What a page benchmark builds a page on: a signed-in model, a release manager with one account
// ("acc-1") and its musician ("m-1"), and the page context over both. Seed the data, then make the page.
struct PageBench
{
    static QString email() { return QStringLiteral("bench@halvora.test"); }

    PageBench()
    {
        app.setLoginEmail(email());
        app.setIsAuthenticated(true);
        account.id = QStringLiteral("acc-1");
        account.label = QStringLiteral("一号");
        account.musicians = QList<FanqieMusician>{{QStringLiteral("m-1"), QStringLiteral("阿木"), std::nullopt, std::nullopt}};
        manager.setAccounts({account});
    }
    void setJobs(const FanqieUploadJobList &jobs) { const_cast<FanqieJobStore &>(manager.jobStore()).reset(jobs); }

    AppModel app;
    FanqieUploadManager manager;
    FanqieAccount account;
    HiddenRecords hidden{app.settings()};
    PageState state{app};
    PageContext context{app, [this]() -> FanqieUploadManager & { return manager; }, hidden, state};
};

} // namespace hv::bench
