// The commands besides placing shapes: the right-button pop-up menu with its
// colour submenu, and the keys that make circles smoother or coarser.
#pragma once

// Menu values. The kind entries use the shape kinds' own codes.
constexpr int MENU_RED = 1;
constexpr int MENU_GREEN = 2;
constexpr int MENU_BLUE = 3;
constexpr int MENU_WHITE = 4;
constexpr int MENU_ERASE = 10;
constexpr int MENU_QUIT = 11;
constexpr int MENU_BLANK = -1;  // the empty entry that sets "Quit" apart

// Creates the colour submenu and the main menu, and attaches the main menu to
// the right button of the current window.
void buildMenus();

// GLUT menu callback for both menus.
void onMenu(int value);

// GLUT keyboard callback: "I" and "i" change circleSegments; every key redraws.
void onKeyboard(unsigned char key, int x, int y);
