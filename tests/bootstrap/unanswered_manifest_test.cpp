// A product manifest whose server never finishes, with the real limits: the bootstrap gives up by
// itself, records why and starts the installed launcher core as with no manifest at all. Slow:
// each case waits for a limit of tens of seconds.
#include <memory>

#include "tests/application_updater/private_network.h"
#include "tests/bootstrap/BootstrapTest.h"
#include "tests/fixtures/unanswered_port.h"

namespace bootstrap_test {
namespace {

using fixtures::UnansweredPort;

// On a loopback of its own: the cases hold the built-in port far longer than other tests do.
class UnansweredManifest : public BootstrapTest {
protected:
    void SetUp() override { ASSERT_TRUE(kelmor_test::enterPrivateNetwork()) << "needs root for a network namespace"; }
};

TEST_F(UnansweredManifest, AProductManifestThatNeverArrivesEndsByItselfAndTheInstalledCoreStarts) {
    const struct {
        const char* name;
        bool trickle;  // else nobody answers
        UnansweredPort::Mode mode;
    } cases[] = {
        {"endless body trickled just above the low-speed rule", true, UnansweredPort::Mode::Silent},
        {"connection attempts dropped", false, UnansweredPort::Mode::Dropped},
        {"connected, never answered", false, UnansweredPort::Mode::Silent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshSandbox();
        backend_.reset();
        std::unique_ptr<UnansweredPort> port;
        if (c.trickle) {
            startBackend();
            serve(Offered{});
            ASSERT_TRUE(backend_->setFault("/" + builtInManifestPath(), "trickle"));
        } else {
            port = std::make_unique<UnansweredPort>(c.mode, builtInManifestPort());
            ASSERT_TRUE(port->ok()) << "port " << builtInManifestPort() << " is taken";
        }
        installCurrent();

        const RunResult result = sandbox().run({}, {}, {}, std::chrono::seconds(90));
        ASSERT_TRUE(result.allEnded);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_TRUE(hasMessage(log(), "Could not get manifest from vorpel backend.")) << result.err;
        EXPECT_TRUE(sandbox().coreReport().isObject());
        EXPECT_TRUE(sandbox().updaterRuns().empty());
    }
}

}  // namespace
}  // namespace bootstrap_test
