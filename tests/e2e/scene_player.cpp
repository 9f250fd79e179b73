// Plays a scene of the browser tests (tests/web/scene.txt) on the desktop
// build, as the end-to-end tests drive it, and writes the picture it ends
// with as a PNG, which the browser tests compare with the page's.
// scripts/web_test.sh builds and runs it; CTest does not list it.
//
//   GLSKETCH_SCENE=scene.txt GLSKETCH_SCENE_PICTURE=picture.png glsketch_scene_player
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "session.h"

namespace e2e {
namespace {

const std::map<std::string, MainEntry> KINDS = {{"Line", LINE},     {"Triangle", TRIANGLE},
                                                {"Square", SQUARE}, {"Pentagon", PENTAGON},
                                                {"Circle", CIRCLE}, {"Erase", ERASE}};
const std::map<std::string, ColourEntry> COLOURS = {
    {"Red", RED_ENTRY}, {"Green", GREEN_ENTRY}, {"Blue", BLUE_ENTRY}, {"White", WHITE_ENTRY}};

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

class ScenePlayer : public Session {};

TEST_F(ScenePlayer, PlaysTheSceneAndWritesThePicture) {
    const std::string scenePath = environment("GLSKETCH_SCENE");
    const std::string picturePath = environment("GLSKETCH_SCENE_PICTURE");
    ASSERT_FALSE(scenePath.empty() || picturePath.empty())
        << "set GLSKETCH_SCENE to the scene and GLSKETCH_SCENE_PICTURE to the PNG to write";
    std::ifstream scene(scenePath);
    ASSERT_TRUE(scene) << "cannot read " << scenePath;
    std::string line;
    int number = 0;
    while (std::getline(scene, line)) {
        ++number;
        std::istringstream words(line);
        std::string step;
        if (!(words >> step) || step[0] == '#') continue;
        std::string name;
        Point point{};
        if (step == "colour" && words >> name && COLOURS.count(name) == 1) {
            ASSERT_NO_FATAL_FAILURE(chooseColour(COLOURS.at(name)));
        } else if (step == "kind" && words >> name && KINDS.count(name) == 1) {
            ASSERT_NO_FATAL_FAILURE(chooseFromMenu(KINDS.at(name)));
        } else if (step == "click" && words >> point.x >> point.y) {
            ASSERT_NO_FATAL_FAILURE(clickAt(point));
        } else if (step == "keys" && words >> name) {
            ASSERT_NO_FATAL_FAILURE(typeKeys(name));
        } else if (step == "size" && words >> point.x >> point.y) {
            resize(point.x, point.y);
        } else {
            FAIL() << scenePath << ":" << number << ": no such step: " << line;
        }
    }
    // The menu's round trip comes after every step before it: once it has
    // closed, the program has had all the input. Its redraw for the last
    // resize may still be to come, and the window meanwhile shows the old
    // picture cut to the new size: so it is asked to draw the window anew.
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(BLANK));
    xdriver::askToRedraw(display, window);
    xdriver::Image picture;
    ASSERT_TRUE(xdriver::grabRedrawn(display, window, picture))
        << "the picture was not drawn again";
    std::string error;
    ASSERT_TRUE(xdriver::writePng(picture, picturePath, error)) << error;
}

}  // namespace
}  // namespace e2e
