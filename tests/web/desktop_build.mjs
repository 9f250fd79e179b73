// The desktop build's picture of a scene (scene.txt's steps), and whether a
// page's picture is the same, as far as the browsers' rasterisers allow.
//
// GLSKETCH_SCENE_PLAYER names build/tests/e2e/glsketch_scene_player, which
// plays a scene on the desktop build (scripts/web_test.sh builds it).
import { execFile } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { fileURLToPath } from 'node:url';
import { OUTPUT_FOLDER } from './browsers.mjs';
import { countLit, difference, fromPng } from './tab.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const player = process.env.GLSKETCH_SCENE_PLAYER ??
  path.resolve(here, '../../build/tests/e2e/glsketch_scene_player');
const MOST_DIFFERING = 0.03;  // of the desktop's lit pixels

// Plays the scene's steps on the desktop build; resolves to its picture,
// left in OUTPUT_FOLDER as desktop-<name>.png beside the scene, <name>.txt.
export async function desktopPicture(name, steps) {
  const scenePath = path.join(OUTPUT_FOLDER, `${name}.txt`);
  const picturePath = path.join(OUTPUT_FOLDER, `desktop-${name}.png`);
  writeFileSync(scenePath, steps);
  try {
    await promisify(execFile)(player, ['--gtest_brief=1'], {
      env: { ...process.env, GLSKETCH_SCENE: scenePath, GLSKETCH_SCENE_PICTURE: picturePath },
    });
  } catch (error) {
    throw new Error(`the desktop build did not play "${name}" (${player}): ${error.message}\n${error.stdout ?? ''}`);
  }
  return fromPng(readFileSync(picturePath));
}

// Whether the page's picture is the desktop's: the sizes equal, and every
// pixel that differs has one of its colour next to it in the other picture,
// at most MOST_DIFFERING of the desktop's lit pixels (see desktop.test.mjs).
export function within(desktop, other) {
  const { differing, unmatched, sizes } = difference(desktop, other);
  const bound = Math.floor(MOST_DIFFERING * countLit(desktop));
  return { ok: !sizes && unmatched === 0 && differing <= bound, differing, unmatched, bound, sizes };
}
