// The display going away under a running glsketch: it must end within
// seconds, neither hang nor crash. The toolkit reports the broken connection
// itself, with its own message and status.
#include <sys/wait.h>

#include <sstream>

#include "session.h"

namespace e2e {
namespace {

// "Within seconds", before scaling for slow runs.
constexpr xdriver::Milliseconds ENDING_BOUND{5000};

struct ServerEnd {
    const char* name;
    // cppcheck-suppress unusedStructMember ; read through GetParam()
    void (*end)(xdriver::XServer& server);
};

// The X server itself goes, so the desktop is a bare Xvfb for both builds.
class ServerGone : public Session, public ::testing::WithParamInterface<ServerEnd> {
  protected:
    std::unique_ptr<Desktop> makeDesktop() override { return makeBareX(); }
};

TEST_P(ServerGone, GlsketchEndsWithinSecondsWithoutCrashing) {
    if (!programPlatform().aloneOnItsStandardError)
        GTEST_SKIP() << "Wine's own helper processes share the program's standard error, and "
                        "each says that the connection broke";
    const Point centre = placeAt(gridPoint(12));
    ASSERT_NO_FATAL_FAILURE(expectPicture({Shape{LINE, RED, centre.x, centre.y, lineAngle(0)}},
                                          "before the server ends"));

    // The tests' own connection goes first: Xlib ends any process whose
    // connection breaks, this one included.
    desktop->disconnect();
    display = nullptr;
    xdriver::XServer& server = serverOf(*desktop);
    const std::string serverName = server.name;
    GetParam().end(server);
    quitChecked = true;  // nothing is left to quit with

    if (!xdriver::waitForExit(program, ENDING_BOUND)) {
        xdriver::killProcess(program);
        FAIL() << "glsketch still ran " << xdriver::scaled(ENDING_BOUND).count()
               << " ms after the X server ended";
    }
    const int status = program.status;
    EXPECT_FALSE(WIFSIGNALED(status)) << "glsketch " << xdriver::describeStatus(status)
                                      << (WCOREDUMP(status) ? " and dumped core" : "");
    EXPECT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1))
        << "glsketch " << xdriver::describeStatus(status);
    // Only the X library's word that the connection broke, if anything, and
    // what it says when the GL library, ending, asks the dead server for an
    // extension.
    std::istringstream said(xdriver::readFile(program.stderrPath));
    std::string line;
    int lines = 0;
    while (std::getline(said, line)) {
        const bool broken = line.rfind("X connection to " + serverName + " broken", 0) == 0;
        EXPECT_TRUE(lines++ == 0 ? broken : line.rfind("Xlib: ", 0) == 0)
            << "glsketch said: " << line;
    }
    EXPECT_EQ(xdriver::readFile(program.stdoutPath), "");
}

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ServerEnd& end, std::ostream* out) {
    *out << end.name;
}

const ServerEnd SERVER_ENDS[] = {
    {"ShutDown", [](xdriver::XServer& server) { xdriver::stopXServer(server); }},
    {"Killed", [](xdriver::XServer& server) { xdriver::killXServer(server); }},
};

INSTANTIATE_TEST_SUITE_P(Display, ServerGone, ::testing::ValuesIn(SERVER_ENDS),
                         [](const ::testing::TestParamInfo<ServerEnd>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace e2e
