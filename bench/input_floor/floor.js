// The floor that glsketch's input latency is measured against
// (bench/web_input.mjs): the leanest honest way to answer an input with a
// change on the screen. Plain WebGL with the context glsketch's page gets
// from emscripten's GLUT (no alpha, depth, stencil or antialiasing), drawn in
// the page's own requestAnimationFrame. No GLUT, no emscripten, no program.
//
// It answers each input that glsketch answers, as soon as that input is
// known, with a point where the input was: a left press (glsketch places a
// shape on the press, and draws nothing for the release: a second frame
// asked for by the release kept Chromium from handing on the first); a
// touch or pen lifted; the key Enter. The keys "I" and "i" redraw the
// picture glsketch's page has when they are timed. Its menu is the leanest
// that does a menu's job: the same entries, built once; put on the page by
// Shift+F10, or by a touch or pen held for half a second (glsketch's long
// press), kept on the screen and given the focus; taken off by the release
// on an entry (which draws a point), by Escape or by a press elsewhere, the
// focus given back.
'use strict';

const LONG_PRESS = 500;  // ms, as glsketch's page
const canvas = document.getElementById('canvas');
// glsketch's window size, or the screen's room as glsketch's page leaves it
// on a phone: one canvas pixel to a CSS pixel.
canvas.width = Math.min(640, document.documentElement.clientWidth - 16);
canvas.height = Math.min(480, document.documentElement.clientHeight - 62);
canvas.style.width = `${canvas.width}px`;
canvas.style.height = `${canvas.height}px`;
const gl = canvas.getContext('webgl', { alpha: false, depth: false, stencil: false, antialias: false });

function shader(type, source) {
  const made = gl.createShader(type);
  gl.shaderSource(made, source);
  gl.compileShader(made);
  return made;
}
const program = gl.createProgram();
gl.attachShader(program, shader(gl.VERTEX_SHADER,
  'attribute vec2 at; void main() { gl_Position = vec4(at, 0.0, 1.0); gl_PointSize = 3.0; }'));
gl.attachShader(program, shader(gl.FRAGMENT_SHADER,
  'precision mediump float; void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }'));
gl.bindAttribLocation(program, 0, 'at');
gl.linkProgram(program);
gl.useProgram(program);
// "I" and "i" redraw the picture that glsketch's page has when they are
// timed: 20 circles of 60 sides, radius 50, in rows of five 120 and 110
// pixels apart (bench/web_input.mjs's circleAt), their corners computed
// again and sent, as the page must.
const CIRCLES = 20, SIDES = 60, RADIUS = 50;
const circles = new Float32Array(CIRCLES * SIDES * 2);
gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
gl.bufferData(gl.ARRAY_BUFFER, circles.byteLength, gl.DYNAMIC_DRAW);
gl.enableVertexAttribArray(0);
gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
gl.clearColor(0, 0, 0, 1);

// A canvas position (CSS pixels from its top-left corner) in WebGL's clip space.
const clipX = (x) => x / canvas.width * 2 - 1;
const clipY = (y) => 1 - y / canvas.height * 2;

const point = new Float32Array(2);
let asked = false;
let drawsCircles = false;  // the next frame draws the circles, not the point

function draw() {
  asked = false;
  gl.clear(gl.COLOR_BUFFER_BIT);
  if (!drawsCircles) {
    gl.bufferSubData(gl.ARRAY_BUFFER, 0, point);
    gl.drawArrays(gl.POINTS, 0, 1);
    return;
  }
  drawsCircles = false;
  for (let c = 0; c < CIRCLES; c++) {
    const x = 60 + 120 * (c % 5), y = 60 + 110 * Math.floor(c / 5);
    for (let i = 0; i < SIDES; i++) {
      const angle = 2 * Math.PI * i / SIDES;
      circles[2 * (c * SIDES + i)] = clipX(x + RADIUS * Math.cos(angle));
      circles[2 * (c * SIDES + i) + 1] = clipY(y + RADIUS * Math.sin(angle));
    }
  }
  gl.bufferSubData(gl.ARRAY_BUFFER, 0, circles);
  for (let c = 0; c < CIRCLES; c++) gl.drawArrays(gl.LINE_LOOP, c * SIDES, SIDES);
}

function ask() {
  if (!asked) {
    asked = true;
    requestAnimationFrame(draw);
  }
}

// Shows a point at a canvas position.
function show(x, y) {
  point[0] = clipX(x);
  point[1] = clipY(y);
  drawsCircles = false;
  ask();
}
requestAnimationFrame(draw);

const menu = document.createElement('div');
menu.className = 'glut-menu';
menu.setAttribute('role', 'menu');
menu.tabIndex = -1;
for (const label of ['Color', 'Line', 'Triangle', 'Square', 'Pentagon', 'Circle', 'Erase', '', 'Quit']) {
  const entry = menu.appendChild(document.createElement('div'));
  entry.className = 'glut-menu-entry';
  entry.setAttribute('role', label ? 'menuitem' : 'separator');
  entry.textContent = label;
}
let focusedBefore = null;

// Opens the menu at a point of the page, kept on the screen.
function openMenu(x, y) {
  focusedBefore = document.activeElement;
  document.body.append(menu);
  const screen = document.documentElement;
  menu.style.left = `${Math.max(0, Math.min(x, screen.clientWidth - menu.offsetWidth))}px`;
  menu.style.top = `${Math.max(0, Math.min(y, screen.clientHeight - menu.offsetHeight))}px`;
  menu.focus({ preventScroll: true });
}

// Closes the menu, if open; true if it was.
function closeMenu() {
  if (!menu.isConnected) return false;
  menu.remove();
  focusedBefore?.focus({ preventScroll: true });
  return true;
}

// A press on a menu selects nothing and moves no focus.
menu.addEventListener('mousedown', (event) => event.preventDefault());
menu.addEventListener('mouseup', (event) => {
  if (event.button !== 0 || !event.target.matches('[role=menuitem]')) return;
  closeMenu();
  show(canvas.width / 2, canvas.height / 2);
});
menu.addEventListener('keydown', (event) => { if (event.key === 'Escape') closeMenu(); });

// A press that closes the menu is spent on that.
canvas.addEventListener('mousedown', (event) => {
  if (!closeMenu() && event.button === 0) show(event.offsetX, event.offsetY);
});
canvas.addEventListener('contextmenu', (event) => event.preventDefault());

// A touch or a pen's tip: lifted, a point; held for the long press, the menu.
let held = null;  // { id, timer }
canvas.addEventListener('pointerdown', (event) => {
  if (event.pointerType === 'mouse') return;
  event.preventDefault();  // no compatibility mouse events
  if (held) clearTimeout(held.timer);
  held = null;
  if (closeMenu()) return;
  const { clientX: x, clientY: y } = event;
  held = { id: event.pointerId, timer: setTimeout(() => { held = null; openMenu(x, y); }, LONG_PRESS) };
});
canvas.addEventListener('pointerup', (event) => {
  if (!held || event.pointerId !== held.id) return;
  clearTimeout(held.timer);
  held = null;
  show(event.offsetX, event.offsetY);
});

canvas.addEventListener('keydown', (event) => {
  if (event.key === 'F10' && event.shiftKey) {
    event.preventDefault();
    const box = canvas.getBoundingClientRect();
    openMenu(box.left + box.width / 2, box.top + box.height / 2);
  } else if (event.key === 'Enter') {
    show(canvas.width / 2, canvas.height / 2);
  } else if (event.key === 'I' || event.key === 'i') {
    drawsCircles = true;
    ask();
  }
});
