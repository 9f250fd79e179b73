// The Windows build under Wine against the Linux build, and the Windows ZIP.
// Built only with a Windows build tree at hand (GLSKETCH_WINDOWS_BUILD).
#include <filesystem>
#include <set>
#include <system_error>

#include "both_builds.h"
#include "session.h"

namespace e2e {
namespace {

TEST_F(BothBuilds, DrawTheSameSceneToTheLastPixel) {
    ASSERT_NO_FATAL_FAILURE(expectTheSameSceneAs({GLSKETCH_WINE, GLSKETCH_WINDOWS_EXE}, "windows"));
}

std::set<std::string> filesIn(const std::string& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.insert(entry.path().filename().string());
    return names;
}

class Package : public Session {
  protected:
    // The program as unpacked from the ZIP; SetUp starts it.
    Package() {
        executable = GLSKETCH_WINE;
        arguments = {std::string(GLSKETCH_UNPACKED_PACKAGE) + "/glsketch.exe"};
    }
};

TEST_F(Package, HoldsTheProgramAReadmeAndTheLicencesAndTheProgramStarts) {
    const std::string folder = GLSKETCH_UNPACKED_PACKAGE;
    const std::set<std::string> expected = {"glsketch.exe", "README.md",   "CONTRIBUTING.md",
                                            "docs",         "LICENSE.txt", "LICENSE-freeglut.txt"};
    EXPECT_EQ(filesIn(folder), expected) << "in " << folder;
    EXPECT_NE(xdriver::readFile(folder + "/README.md").find("glsketch"), std::string::npos);
    EXPECT_NE(xdriver::readFile(folder + "/LICENSE.txt").find("MIT License"), std::string::npos);
    const std::string freeglutLicence = xdriver::readFile(folder + "/LICENSE-freeglut.txt");
    EXPECT_NE(freeglutLicence.find("Freeglut Copyright"), std::string::npos);
    EXPECT_NE(freeglutLicence.find("Permission is hereby granted"), std::string::npos);

    // SetUp saw its window appear and turn black; it is the whole program.
    const xdriver::Geometry where = geometry();
    EXPECT_EQ(where.width, WINDOW_WIDTH);
    EXPECT_EQ(where.height, WINDOW_HEIGHT);
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(SQUARE));
    const Point centre = placeAt(gridPoint(6));
    ASSERT_NO_FATAL_FAILURE(
        expectPicture({Shape{SQUARE, RED, centre.x, centre.y}}, "a square from the package"));
}

}  // namespace
}  // namespace e2e
