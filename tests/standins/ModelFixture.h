#pragma once

#include "MakerStandin.h"
#include "TestClock.h"
#include "TestSupport.h"

#include <memory>

namespace hv {
class AppModel;
}

namespace hv::test {

// One test's world: a fresh home and keychain, the test clock, the maker's stand-in as the service, and, once the
// test has set up what the model reads at start, a model signed in to the stand-in. Made in init()
// and dropped in cleanup(), model first.
class ModelFixture
{
public:
    explicit ModelFixture(TestClock::Advance advance = TestClock::Advance::whenIdle);
    ~ModelFixture();

    IsolatedHome home;
    TestClock clock;
    MakerStandin maker;
    std::unique_ptr<AppModel> model;
    QString output; // the song folder the model saves to

    enum class SignIn { yes, no };
    // A model whose start-up reads are over, so they overwrite nothing a test sets afterwards.
    AppModel &makeModel(SignIn signIn = SignIn::yes);
};

} // namespace hv::test
