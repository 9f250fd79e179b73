// The Windows build under Wine against the Linux build, and the Windows ZIP.
// Built only with a Windows build tree at hand (GLSKETCH_WINDOWS_BUILD).
#include <filesystem>
#include <set>
#include <system_error>

#include "session.h"

namespace e2e {
namespace {

class BothBuilds : public Session {
  protected:
    // Places a shape of every kind in every colour, some overlapping, lines at
    // several angles, and circles made smoother and coarser again; checks the
    // picture, so that a difference found later is one of pixels alone.
    void playScene(std::vector<Shape>& shapes) {
        shapes.clear();
        int lines = 0;
        auto place = [&](MainEntry kind, std::uint32_t colour, Point point) {
            const Point centre = placeAt(point);
            const double angle = kind == LINE ? lineAngle(lines++) : 0.0;
            shapes.push_back(Shape{kind, colour, centre.x, centre.y, angle});
        };
        ASSERT_NO_FATAL_FAILURE(chooseColour(RED_ENTRY));
        ASSERT_NO_FATAL_FAILURE(chooseFromMenu(LINE));
        place(LINE, RED, gridPoint(0));
        place(LINE, RED, gridPoint(5));
        ASSERT_NO_FATAL_FAILURE(chooseFromMenu(TRIANGLE));
        place(TRIANGLE, RED, gridPoint(1));
        ASSERT_NO_FATAL_FAILURE(chooseColour(GREEN_ENTRY));
        ASSERT_NO_FATAL_FAILURE(chooseFromMenu(SQUARE));
        place(SQUARE, GREEN, gridPoint(2));
        ASSERT_NO_FATAL_FAILURE(chooseFromMenu(PENTAGON));
        place(PENTAGON, GREEN, gridPoint(3));
        ASSERT_NO_FATAL_FAILURE(chooseColour(BLUE_ENTRY));
        ASSERT_NO_FATAL_FAILURE(chooseFromMenu(CIRCLE));
        place(CIRCLE, BLUE, gridPoint(7));
        place(CIRCLE, BLUE, gridPoint(8));
        ASSERT_NO_FATAL_FAILURE(chooseColour(WHITE_ENTRY));
        ASSERT_NO_FATAL_FAILURE(chooseFromMenu(TRIANGLE));
        // Over the green square and the blue circle, drawn after them.
        place(TRIANGLE, WHITE, Point{gridPoint(2).x + 40, gridPoint(2).y + 30});
        ASSERT_NO_FATAL_FAILURE(chooseFromMenu(LINE));
        place(LINE, WHITE, gridPoint(11));
        place(LINE, WHITE, Point{gridPoint(8).x + 30, gridPoint(8).y});
        ASSERT_NO_FATAL_FAILURE(chooseFromMenu(PENTAGON));
        place(PENTAGON, WHITE, gridPoint(12));
        ASSERT_NO_FATAL_FAILURE(typeKeys("IIIi"));
        for (Shape& shape : shapes) {
            if (shape.kind == CIRCLE) shape.circleSides = 50;
        }
        ASSERT_NO_FATAL_FAILURE(expectPicture(shapes, "the scene"));
    }
};

TEST_F(BothBuilds, DrawTheSameSceneToTheLastPixel) {
    // The fixture started the Linux build: no wrapper is set for this test.
    ASSERT_EQ(executable, GLSKETCH_EXE);
    std::vector<Shape> shapes;
    ASSERT_NO_FATAL_FAILURE(playScene(shapes));
    const xdriver::Image onLinux = picture;
    ASSERT_NO_FATAL_FAILURE(quit());

    executable = GLSKETCH_WINE;
    arguments = {GLSKETCH_WINDOWS_EXE};
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(playScene(shapes));
    const xdriver::Image onWindows = picture;

    EXPECT_EQ(describeDifference(onLinux, onWindows), "")
        << "between the builds; " << savePicture(onLinux, "linux") << "; "
        << savePicture(onWindows, "windows");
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
