// xdriver: drives the real glsketch executable in a private X server, the way
// a person would, and reads back what the window shows. Each part has a
// header of its own, by job; this one brings them all:
//
//   waiting.h    bounded waits for a state, never for a fixed time;
//   processes.h  starting, waiting for and ending processes by PID, the
//                program under test, PATH and process sessions;
//   xserver.h    the private Xvfb, a connection to it, and openbox on it;
//   xwindows.h   finding windows and menus, their contents and sizes, and the
//                window manager's word on them (EWMH);
//   xinput.h     a person's pointer and keys, by XTest, step by step or in
//                bursts;
//   pictures.h   grabbing what a window shows, PNG files, comparing pictures.
//
// A run goes:
//
//   XServer server;                                  // Xvfb on a display of its own
//   startXServer(server, "out/xvfb.log", error);
//   Display* display = connectToServer(server, error);
//   Process program;
//   launchProgram(program, GLSKETCH_EXE, {}, server.name, "out/program", error);
//   Window window = 0;
//   waitUntil([&] { return (window = findWindowByTitle(display, title)) != 0; });
//   movePointer(display, x, y);                      // screen coordinates
//   clickButton(display, 1);
//   Image picture = grabWindow(display, window);     // 0xRRGGBB, rows from the top
//   ...
//   killProcess(program);
//   XCloseDisplay(display);
//   stopXServer(server);
//
// The program handles events asynchronously, so after sending input poll with
// waitUntil for the state you expect.
//
// CMake defines for every target that links glsketch_xdriver:
//   GLSKETCH_EXE            the path of the built glsketch executable;
//   GLSKETCH_E2E_OUTPUT_DIR a folder in the build tree for logs, captured output and
//                           pictures (create it with makeDirectories); a session's
//                           fixture takes the environment variable of that name
//                           first, where one run drives several programs.
#pragma once

#include "pictures.h"
#include "processes.h"
#include "waiting.h"
#include "xinput.h"
#include "xserver.h"
#include "xwindows.h"
