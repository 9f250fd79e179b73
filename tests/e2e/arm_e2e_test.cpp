// An ARM build of glsketch under qemu against this machine's build, and the
// program from the ARM build's Debian package. Built once for each ARM build
// tree given (GLSKETCH_ARM_BUILDS), with its port's name, program and
// emulator; the other end-to-end tests drive the same program (CMakeLists.txt).
#include "both_builds.h"
#include "session.h"

namespace e2e {
namespace {

TEST_F(BothBuilds, DrawTheSameSceneToTheLastPixel) {
    ASSERT_NO_FATAL_FAILURE(
        expectTheSameSceneAs({GLSKETCH_ARM_EMULATOR, GLSKETCH_ARM_EXE}, GLSKETCH_ARM_ARCH));
}

class Package : public Session {
  protected:
    // The program as unpacked from the package, stripped; SetUp starts it.
    Package() {
        executable = GLSKETCH_ARM_EMULATOR;
        arguments = {GLSKETCH_ARM_PACKAGED_EXE};
    }
};

TEST_F(Package, ItsStrippedProgramStartsAndDraws) {
    // SetUp saw its window appear and turn black.
    const xdriver::Geometry where = geometry();
    EXPECT_EQ(where.width, WINDOW_WIDTH);
    EXPECT_EQ(where.height, WINDOW_HEIGHT);
    ASSERT_NO_FATAL_FAILURE(chooseColour(GREEN_ENTRY));
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(PENTAGON));
    const Point centre = placeAt(gridPoint(6));
    ASSERT_NO_FATAL_FAILURE(
        expectPicture({Shape{PENTAGON, GREEN, centre.x, centre.y}}, "a pentagon from the package"));
}

}  // namespace
}  // namespace e2e
