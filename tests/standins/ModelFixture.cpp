#include "ModelFixture.h"
#include "app/AppModel.h"
#include "app/SessionStore.h"
#include "base/Keychain.h"
#include "base/Settings.h"
#include "kugou/KugouSessionStore.h"

#include <QDeadlineTimer>
#include <QSignalSpy>

namespace hv::test {

ModelFixture::ModelFixture(TestClock::Advance advance)
    : clock(advance)
    , output(home.path() + QStringLiteral("/成品"))
{
    Settings().setString(QStringLiteral("serviceBaseURL"), maker.baseUrl().toString());
    // The keychain outlives a test: nothing signed in by an earlier one is read back.
    if (!await(SessionStore::save(QString())).value.value_or(false)
        || !await(keychain::remove(KugouSessionStore::service, KugouSessionStore::account)).value.value_or(false))
        qWarning("the keychain could not be cleared");
}

// Defined here because destroying the model needs the complete AppModel type, which the header
// only declares.
ModelFixture::~ModelFixture() { model.reset(); }

AppModel &ModelFixture::makeModel(SignIn signIn)
{
    model = std::make_unique<AppModel>();
    // Attached before the event loop runs again, so a signal sent from there isn't missed.
    QSignalSpy kugouRead(model.get(), &AppModel::kugouLoggedInChanged);
    // With idle advance, the start-up's own waits (the spinner's) are over too.
    const auto settled = [&] {
        return !kugouRead.isEmpty() && !model->checkingSession() && !model->rankLoading()
               && (!model->kugouLoggedIn() || !model->rankLoadMessage().isEmpty())
               && (!clock.idleAdvance() || clock.pendingSleeps() == 0);
    };
    // After 20 seconds the wait gives up with a warning, and the model is returned all the same.
    QDeadlineTimer deadline(20000);
    while (!settled() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!settled())
        qWarning("the model's start-up did not settle");
    if (signIn == SignIn::yes) {
        model->setLoginEmail(QStringLiteral("demo@halvora.test"));
        model->setApiKey(maker.issueToken());
        model->setIsAuthenticated(true);
    }
    model->setOutputFolder(output);
    return *model;
}

} // namespace hv::test
