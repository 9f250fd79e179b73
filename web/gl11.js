// The GL 1.1 calls that glsketch makes, on WebGL: the clear colour and
// clearing, the viewport, the matrix mode, the identity and glOrtho, the
// colour and the line width, glBegin/glEnd with GL_LINES and GL_LINE_STRIP,
// glVertex2f, glFlush; and glGetError, which reports this layer's errors.
// Linked into the program with --js-library, in place of emscripten's generic
// legacy GL emulation. Any other GL 1.1 call stays undefined, so a program
// that makes one fails to link, or meets emscripten's stub that throws.
//
// Start reading at glVertex2f. The vertices of a frame collect in one array,
// already transformed; each glEnd notes a primitive; the primitives go to
// WebGL, one upload and a drawArrays each, when something must come after
// them: glClear, glViewport or glFlush.
//
// Where this layer rounds, and why the pictures are the desktop's. The
// desktop's Mesa keeps its matrices in float32 and transforms the vertices in
// float32; the pixels then come from the vertex positions alone. So this
// layer does the same float32 arithmetic, in the same order, rounding each
// step with Math.fround (a double holds any sum, product or quotient of two
// float32 values with room to spare, so rounding it once gives float32's own
// result):
// - glOrtho takes its doubles as float32, builds the matrix as Mesa's
//   _math_float_ortho does (2 / (right - left), -(right + left) / (right -
//   left), ...) and multiplies it into the current matrix as Mesa's matmul4
//   does: each product rounded, the sum left to right.
// - The projection times the modelview, likewise, gives the matrix that
//   transforms the vertices, again as Mesa combines them.
// - A vertex is transformed as Mesa's fixed-function vertex program does it:
//   column 0 times x, then plus column 1 times y, plus column 3 (z is 0 and w
//   is 1), each step rounded. The matrices that glOrtho and glLoadIdentity can
//   make have zeros off the diagonal, so whether a driver fuses those
//   multiply-adds changes nothing; their last row is (0, 0, 0, 1), so w is 1.
// - The clip coordinates go to WebGL as float32 and its vertex shader passes
//   them on unchanged. The viewport transform and the rasteriser are the
//   browser's: on Firefox they are Mesa's, as on the desktop, and the pixels
//   are the same; Chromium's SwiftShader rounds some line ends differently,
//   exactly as it did under emscripten's emulation.
// The browser tests' scenes would not tell these roundings from rounding once
// at the end; they are kept so that the arithmetic is Mesa's by construction,
// not by the luck of the scenes.
// - Colours stay float32 to the end, where the browser's rasteriser turns them
//   into the buffer's bytes as the desktop's does.
//
// Bad input is handled as GL handles it: the call is ignored and the first
// error kept until glGetError reads it (GL_INVALID_OPERATION for a vertex
// outside glBegin/glEnd, a glBegin inside one, or a call that GL forbids
// there; GL_INVALID_ENUM and GL_INVALID_VALUE for bad arguments, among them a
// primitive mode other than the two this layer draws). A primitive left open
// draws nothing until its glEnd; nothing throws.
//
// The browser may take the WebGL context away (a phone's page left in the
// background, a GPU reset) and give it back empty: its objects dead, its
// state GL's defaults. This layer asks for it back (preventDefault on
// webglcontextlost); while it is lost, the calls keep their state here and
// draw nothing. When it is back, the program and buffer are made again, the
// state the program set (clear colour, viewport; the matrices, colour and
// line width live here anyway) goes back into it, and GLUT's display
// callback draws the picture again from the program's own data.
var LibraryGL11 = {
  $GL11__deps: ['$GL', 'glutPostRedisplay'],
  $GL11: {
    // The matrices, column-major float32 as GL keeps them, by glMatrixMode's
    // mode - GL_MODELVIEW: modelview, projection and texture (kept, not used).
    matrices: [],
    current: null,       // the one glMatrixMode chose
    transform: null,     // projection times modelview; null when out of date
    colour: [1, 1, 1],   // glColor3f's; GL starts with white
    width: 1,            // glLineWidth's
    error: 0,            // the first error since glGetError, GL_NO_ERROR when none
    clearColour: [0, 0, 0, 0],
    viewport: null,      // glViewport's, null until it is called

    // The frame so far: clip x, y, z and the colour of each vertex, and the
    // primitives made of them, drawn at the next glClear, glViewport or glFlush.
    vertices: null,
    used: 0,             // floats of vertices in use
    open: -1,            // the open primitive's first float, -1 outside glBegin/glEnd
    mode: 0,             // the open primitive's mode
    primitives: [],      // mode, first vertex, vertex count, line width; four numbers each
    drawnWidth: 1,       // the width WebGL draws with

    context: null,       // the WebGL context set up for drawing
    buffer: null,
    settingUp: 0,        // the timer that sets it up after a frame that drew nothing

    init: function() {
      GL11.vertices = new Float32Array(6 * 1024);
      for (var i = 0; i < 3; i++) GL11.matrices.push(GL11.identity(new Float32Array(16)));
      GL11.current = GL11.matrices[0];
      var canvas = Module['canvas'];
      canvas.addEventListener('webglcontextlost', function(event) { event.preventDefault(); });
      canvas.addEventListener('webglcontextrestored', GL11.restore);
    },

    // The context to draw with; none while the browser has taken it away.
    live: function() {
      if (!GLctx.isContextLost()) return GLctx;
    },

    restore: function() {
      var gl = GLctx, viewport = GL11.viewport;
      GL11.context = null;  // its program and buffer are dead
      gl.clearColor.apply(gl, GL11.clearColour);
      if (viewport) gl.viewport.apply(gl, viewport);
      _glutPostRedisplay();
    },

    identity: function(m) {
      m.fill(0);
      m[0] = m[5] = m[10] = m[15] = 1;
      return m;
    },

    // product = a times b, all float32, rounded as Mesa's matmul4 rounds.
    multiply: function(product, a, b) {
      var f = Math.fround, result = new Float32Array(16);
      for (var row = 0; row < 4; row++) {
        for (var column = 0; column < 4; column++) {
          var sum = f(a[row] * b[4 * column]);
          for (var k = 1; k < 4; k++) sum = f(sum + f(a[4 * k + row] * b[4 * column + k]));
          result[4 * column + row] = sum;
        }
      }
      product.set(result);
    },

    // Records the error, as GL does, unless one is already waiting to be read.
    fail: function(error) {
      if (!GL11.error) GL11.error = error;
    },

    // True, with GL_INVALID_OPERATION recorded, inside glBegin/glEnd, where
    // GL allows only vertices and colours.
    inPrimitive: function() {
      if (GL11.open < 0) return false;
      GL11.fail(0x502 /* GL_INVALID_OPERATION */);
      return true;
    },

    // The program that passes clip coordinates and colours through, and the
    // buffer the vertices go to: bound once, as nothing else draws.
    setUp: function() {
      var gl = GLctx, program = gl.createProgram();
      [[0x8B31 /* GL_VERTEX_SHADER */,
        'attribute vec3 p;attribute vec3 c;varying vec3 v;' +
        'void main(){gl_Position=vec4(p,1.0);v=c;}'],
       [0x8B30 /* GL_FRAGMENT_SHADER */,
        // mediump holds the colours, each 0 or 1, exactly.
        'precision mediump float;' +
        'varying vec3 v;void main(){gl_FragColor=vec4(v,1.0);}']].forEach(function(source) {
        var shader = gl.createShader(source[0]);
        gl.shaderSource(shader, source[1]);
        gl.compileShader(shader);
        gl.attachShader(program, shader);
      });
      gl.bindAttribLocation(program, 0, 'p');
      gl.bindAttribLocation(program, 1, 'c');
      gl.linkProgram(program);
      gl.useProgram(program);
      GL11.buffer = gl.createBuffer();
      gl.bindBuffer(0x8892 /* GL_ARRAY_BUFFER */, GL11.buffer);
      gl.enableVertexAttribArray(0);
      gl.enableVertexAttribArray(1);
      gl.vertexAttribPointer(0, 3, 0x1406 /* GL_FLOAT */, false, 24, 0);
      gl.vertexAttribPointer(1, 3, 0x1406 /* GL_FLOAT */, false, 24, 12);
      gl.lineWidth(GL11.drawnWidth = 1);
      GL11.context = gl;
    },

    // Sets up, and draws a line of each kind once, in the clear colour over
    // a cleared picture: the picture stays as a frame that drew nothing left
    // it, and the browser's own compiling for the first draw of each kind
    // (its shaders, its rasteriser's code) is done. Only the first shape's
    // frame would otherwise wait for it, for tens of milliseconds.
    prepare: function() {
      GL11.settingUp = 0;
      var gl = GL11.live(), c = GL11.clearColour;
      if (!gl || GL11.context === gl) return;
      GL11.setUp();
      gl.clear(0x4000 /* GL_COLOR_BUFFER_BIT */);
      gl.bufferData(0x8892 /* GL_ARRAY_BUFFER */,
                    new Float32Array([-1, -1, 0, c[0], c[1], c[2], 1, 1, 0, c[0], c[1], c[2]]),
                    0x88E0 /* GL_STREAM_DRAW */);
      gl.drawArrays(1 /* GL_LINES */, 0, 2);
      gl.drawArrays(3 /* GL_LINE_STRIP */, 0, 2);
    },

    // Draws the primitives of the frame so far; without a context, drops them.
    draw: function() {
      var primitives = GL11.primitives;
      if (primitives.length == 0) return;
      var gl = GL11.live();
      if (gl) {
        if (GL11.context !== gl) GL11.setUp();
        gl.bufferData(0x8892 /* GL_ARRAY_BUFFER */, GL11.vertices.subarray(0, GL11.used),
                      0x88E0 /* GL_STREAM_DRAW */);
        for (var i = 0; i < primitives.length; i += 4) {
          if (primitives[i + 3] != GL11.drawnWidth) gl.lineWidth(GL11.drawnWidth = primitives[i + 3]);
          gl.drawArrays(primitives[i], primitives[i + 1], primitives[i + 2]);
        }
      }
      primitives.length = 0;
      GL11.used = 0;
    }
  },
  $GL11__postset: 'GL11.init();',

  glClearColor: function(red, green, blue, alpha) {
    if (GL11.inPrimitive()) return;
    GL11.clearColour = [red, green, blue, alpha];
    var gl = GL11.live();
    if (gl) gl.clearColor(red, green, blue, alpha);
  },

  glClear: function(mask) {
    if (GL11.inPrimitive()) return;
    if (mask & ~0x4700 /* colour, depth, stencil and accumulation buffers */) {
      GL11.fail(0x501 /* GL_INVALID_VALUE */);
      return;
    }
    GL11.draw();
    var gl = GL11.live();
    if (gl) gl.clear(mask & ~0x200 /* WebGL has no accumulation buffer, nor has glsketch */);
  },

  glViewport: function(x, y, width, height) {
    if (GL11.inPrimitive()) return;
    if (width < 0 || height < 0) {
      GL11.fail(0x501 /* GL_INVALID_VALUE */);
      return;
    }
    GL11.draw();
    GL11.viewport = [x, y, width, height];
    var gl = GL11.live();
    if (gl) gl.viewport(x, y, width, height);
  },

  glFlush: function() {
    if (GL11.inPrimitive()) return;
    GL11.draw();
    // A frame with nothing to draw (the first, of an empty picture) leaves
    // the drawing of lines to be prepared once it is on the screen, so that
    // neither it nor the first shape's frame waits for that.
    if (!GL11.context && !GL11.settingUp) GL11.settingUp = setTimeout(GL11.prepare);
  },

  glMatrixMode: function(mode) {
    if (GL11.inPrimitive()) return;
    var matrix = GL11.matrices[mode - 0x1700 /* GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE */];
    if (matrix) GL11.current = matrix;
    else GL11.fail(0x500 /* GL_INVALID_ENUM */);
  },

  glLoadIdentity: function() {
    if (GL11.inPrimitive()) return;
    GL11.identity(GL11.current);
    GL11.transform = null;
  },

  glOrtho: function(left, right, bottom, top, near, far) {
    if (GL11.inPrimitive()) return;
    var f = Math.fround;
    left = f(left); right = f(right); bottom = f(bottom); top = f(top); near = f(near); far = f(far);
    if (left == right || bottom == top || near == far) {
      GL11.fail(0x501 /* GL_INVALID_VALUE */);
      return;
    }
    var width = f(right - left), height = f(top - bottom), depth = f(far - near);
    var ortho = GL11.identity(new Float32Array(16));
    ortho[0] = f(2 / width);
    ortho[5] = f(2 / height);
    ortho[10] = f(-2 / depth);
    ortho[12] = f(-f(right + left) / width);
    ortho[13] = f(-f(top + bottom) / height);
    ortho[14] = f(-f(far + near) / depth);
    GL11.multiply(GL11.current, GL11.current, ortho);
    GL11.transform = null;
  },

  glColor3f: function(red, green, blue) {
    var colour = GL11.colour;
    colour[0] = red;
    colour[1] = green;
    colour[2] = blue;
  },

  glLineWidth: function(width) {
    if (GL11.inPrimitive()) return;
    if (width > 0) GL11.width = width;
    else GL11.fail(0x501 /* GL_INVALID_VALUE */);
  },

  glBegin: function(mode) {
    if (GL11.inPrimitive()) return;
    if (mode != 0x1 /* GL_LINES */ && mode != 0x3 /* GL_LINE_STRIP */) {
      GL11.fail(0x500 /* GL_INVALID_ENUM */);
      return;
    }
    if (!GL11.transform) {
      GL11.transform = new Float32Array(16);
      GL11.multiply(GL11.transform, GL11.matrices[1], GL11.matrices[0]);
    }
    GL11.mode = mode;
    GL11.open = GL11.used;
  },

  glVertex2f: function(x, y) {
    if (GL11.open < 0) {
      GL11.fail(0x502 /* GL_INVALID_OPERATION */);
      return;
    }
    var at = GL11.used, vertices = GL11.vertices;
    if (at + 6 > vertices.length) {
      GL11.vertices = new Float32Array(2 * vertices.length);
      GL11.vertices.set(vertices);
      vertices = GL11.vertices;
    }
    // Column 0 times x, plus column 1 times y, plus column 3: see the top.
    var f = Math.fround, m = GL11.transform, colour = GL11.colour;
    vertices[at] = f(f(m[0] * x) + f(m[4] * y)) + m[12];
    vertices[at + 1] = f(f(m[1] * x) + f(m[5] * y)) + m[13];
    vertices[at + 2] = f(f(m[2] * x) + f(m[6] * y)) + m[14];
    vertices[at + 3] = colour[0];
    vertices[at + 4] = colour[1];
    vertices[at + 5] = colour[2];
    GL11.used = at + 6;
  },

  glEnd: function() {
    var first = GL11.open;
    if (first < 0) {
      GL11.fail(0x502 /* GL_INVALID_OPERATION */);
      return;
    }
    GL11.open = -1;
    GL11.primitives.push(GL11.mode, first / 6, (GL11.used - first) / 6, GL11.width);
  },

  glGetError: function() {
    var error = GL11.error;
    GL11.error = 0;
    return error || GLctx.getError();
  }
};

autoAddDeps(LibraryGL11, '$GL11');
mergeInto(LibraryManager.library, LibraryGL11);
