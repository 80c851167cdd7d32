// Signals taken for a scope: held until a child group can take them, then
// forwarded; ignored; and the dispositions found put back at the end.
#include "lib/process/signal_scope.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "lib/process/child.h"

namespace vga {
namespace {

void (*handler_of(int sig))(int) {
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    return now.sa_handler;
}

bool blocked(int sig) {
    sigset_t mask;
    sigprocmask(SIG_SETMASK, nullptr, &mask);
    return sigismember(&mask, sig) == 1;
}

TEST(SignalScope, AHeldSignalIsSeenAndForwardedToTheGroupOnceItCanBe) {
    ChildSetup setup;
    setup.argv = {"sleep", "30"};
    setup.env = our_environment();
    setup.own_process_group = true;
    {
        SignalScope outer(kEndSignals, SignalScope::Action::Interrupt);
        {
            SignalScope scope(kEndSignals, SignalScope::Action::Note);
            scope.hold();
            raise(SIGTERM);
            EXPECT_EQ(scope.came(), SIGTERM);  // waiting, held
            ChildCommand child(setup);
            scope.forward_to_group(child.pid());
            EXPECT_EQ(child.wait(), 128 + SIGTERM);
            scope.drop();
            raise(SIGINT);  // only noted now
            EXPECT_EQ(scope.came(), SIGTERM);
        }
        // What came inside came for the scope around it too.
        EXPECT_EQ(outer.came(), SIGTERM);
        EXPECT_EQ(handler_of(SIGTERM), handler_of(SIGINT));
        EXPECT_NE(handler_of(SIGTERM), SIG_DFL);
        EXPECT_FALSE(blocked(SIGTERM));
    }
    EXPECT_EQ(handler_of(SIGTERM), SIG_DFL);
    EXPECT_EQ(handler_of(SIGINT), SIG_DFL);
}

TEST(SignalScope, IgnoringLeavesTheNotingScopeAloneAndTheChildGetsDefaults) {
    SignalScope stop({SIGTERM}, SignalScope::Action::Note);
    {
        const SignalScope writes = ignore_write_signals();
        EXPECT_EQ(handler_of(SIGPIPE), SIG_IGN);
        EXPECT_EQ(handler_of(SIGXFSZ), SIG_IGN);
        raise(SIGPIPE);  // nothing happens
        raise(SIGTERM);
        EXPECT_EQ(stop.came(), SIGTERM);
        // A child starts with them at their default unless told to keep them.
        for (const bool keep : {false, true}) {
            ChildSetup setup;
            setup.argv = {"sh", "-c", "kill -PIPE $$"};
            setup.env = our_environment();
            setup.keep_ignored_signals = keep;
            ChildCommand child(setup);
            EXPECT_EQ(child.wait(), keep ? 0 : 128 + SIGPIPE) << keep;
        }
    }
    EXPECT_EQ(handler_of(SIGPIPE), SIG_DFL);
    EXPECT_EQ(stop.came(), SIGTERM);
}

}  // namespace
}  // namespace vga
