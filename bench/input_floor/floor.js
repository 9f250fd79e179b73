// The floor that glsketch's input latency is measured against
// (bench/web_input.mjs): the leanest honest way to answer an input with a
// change on the screen. Plain WebGL with the context glsketch's page gets
// from emscripten's GLUT (no alpha, depth, stencil or antialiasing), and one
// point drawn where the input was, in the page's own requestAnimationFrame.
// No GLUT, no emscripten, no program.
//
// It answers each input that glsketch answers, as soon as that input is
// known: a left press and a left release; a touch or pen lifted, and one held
// for half a second (glsketch's long press); and the keys Enter, "I" and "i".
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
gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
gl.bufferData(gl.ARRAY_BUFFER, 8, gl.DYNAMIC_DRAW);
gl.enableVertexAttribArray(0);
gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
gl.clearColor(0, 0, 0, 1);

const point = new Float32Array(2);
let asked = false;

function draw() {
  asked = false;
  gl.clear(gl.COLOR_BUFFER_BIT);
  gl.bufferSubData(gl.ARRAY_BUFFER, 0, point);
  gl.drawArrays(gl.POINTS, 0, 1);
}

// Shows a point at a canvas position (CSS pixels from its top-left corner).
function show(x, y) {
  point[0] = x / canvas.width * 2 - 1;
  point[1] = 1 - y / canvas.height * 2;
  if (!asked) {
    asked = true;
    requestAnimationFrame(draw);
  }
}
requestAnimationFrame(draw);

canvas.addEventListener('mousedown', (event) => { if (event.button === 0) show(event.offsetX, event.offsetY); });
canvas.addEventListener('mouseup', (event) => { if (event.button === 0) show(event.offsetX, event.offsetY); });
canvas.addEventListener('contextmenu', (event) => event.preventDefault());

// A touch or a pen's tip: lifted, a point; held for the long press, a point.
let held = null;  // { id, x, y, timer }
canvas.addEventListener('pointerdown', (event) => {
  if (event.pointerType === 'mouse') return;
  event.preventDefault();  // no compatibility mouse events
  if (held) clearTimeout(held.timer);
  const { offsetX: x, offsetY: y } = event;
  held = { id: event.pointerId, x, y, timer: setTimeout(() => { held = null; show(x, y); }, LONG_PRESS) };
});
canvas.addEventListener('pointerup', (event) => {
  if (!held || event.pointerId !== held.id) return;
  clearTimeout(held.timer);
  held = null;
  show(event.offsetX, event.offsetY);
});

canvas.addEventListener('keydown', (event) => {
  if (event.key === 'Enter' || event.key === 'I' || event.key === 'i') show(canvas.width / 2, canvas.height / 2);
});
