// What the page tells a person who cannot see the picture: the picture's
// contents as the canvas's description (the list #contents, out of sight,
// which a screen reader also steps through shape by shape), and what each
// action did, told once through the polite live region #said.
//
// Start at heard(): after each of the program's callbacks it reads the
// drawing state through the program's one export for the page
// (web/state.cpp's table of addresses), and words the difference from what
// it read before, so the words are what the program holds. The callbacks
// are watched where emscripten's GLUT and the page's menus call them,
// getWasmTableEntry. A burst of input tells only its last words, once it
// has been quiet for QUIET ms, as does the keyboard pointer (moved by
// glut_input.js), which is told where it comes to rest; an open menu
// holds them back, and a hidden page tells nothing. The description
// changes then too (wait()). The loss of the picture's WebGL context is
// told by #lost (page.js), its return here. The menus are named and placed
// in the tree here too (near the end).
//
// It runs after glsketch.js, whose main() has run by then. Its own script,
// not the program's: the program's weight stays the program's. A page
// whose program exports no state (the benchmarks' floor) is told nothing.
(function() {
  if (!Module._state) return;
  var QUIET = 300;
  // What web/state.cpp asserts of the program's state: the kinds by their
  // codes, a record's seven numbers, and the circles' bounds.
  var KINDS = {5: 'line', 6: 'square', 7: 'pentagon', 8: 'circle', 9: 'triangle'};
  var RECORD = 7, FEWEST_SIDES = 5, MOST_SIDES = 60;
  var COLOURS = {'255,0,0': 'red', '0,255,0': 'green', '0,0,255': 'blue', '255,255,255': 'white'};
  var canvas = Module.canvas;
  var said = document.getElementById('said');
  var count = document.getElementById('contents-count');
  var list = document.getElementById('contents-shapes');

  var last = read();      // the state as last read
  var described = '';     // the contents as #contents shows them
  var pending = null;     // the words to tell once input is quiet
  var stale = false;      // the state was read since #contents was written
  var quiet = 0;          // the timer that tells and describes
  var ended = false;      // the program has ended: its state says no more

  // The drawing state, through web/state.cpp's addresses (in bytes).
  function read() {
    var at = Module.HEAPU32.subarray(Module._state >> 2);
    var whole = Module.HEAP32, fraction = Module.HEAPF32;
    var shapes = [];
    for (var i = 0, n = whole[at[0] >> 2]; i < n; i++) {
      var record = (at[1] >> 2) + RECORD * i;
      shapes.push({kind: kindName(whole[record]), x: whole[record + 4], y: whole[record + 5],
                   colour: colourName(fraction, record + 1, record + 2, record + 3)});
    }
    return {count: shapes.length, shapes: shapes, sides: whole[at[6] >> 2],
            pen: {kind: kindName(whole[at[2] >> 2]), colour: colourName(fraction, at[3] >> 2, at[4] >> 2, at[5] >> 2)}};
  }

  function kindName(code) {
    return KINDS[code] || 'shape';
  }

  // A colour by its name in the menu, or by its components (0 to 255).
  function colourName(fraction, red, green, blue) {
    var steps = [red, green, blue].map(function(at) { return Math.round(fraction[at] * 255); });
    return COLOURS[steps.join(',')] || 'colour ' + steps.join(', ') + ' of 255';
  }

  // ---- Words ---------------------------------------------------------------

  function shapes(n) {
    return n == 0 ? 'no shapes' : n == 1 ? '1 shape' : n + ' shapes';
  }

  function capital(words) {
    return words.charAt(0).toUpperCase() + words.slice(1);
  }

  // A point of the window, counted as the program counts it, from its lower
  // left, and where in the window that is, by thirds.
  function place(x, y) {
    var width = canvas.width, height = canvas.height;
    var where = x < 0 || y < 0 || x >= width || y >= height ? 'outside the window' : [
      ['bottom', '', 'top'][Math.floor(3 * y / height)],
      ['left', '', 'right'][Math.floor(3 * x / width)]].join(' ').trim() || 'centre';
    return x + ', ' + y + ', ' + where;
  }

  function shapeWords(shape) {
    return shape.colour + ' ' + shape.kind + ' at ' + place(shape.x, shape.y);
  }

  function pen(state) {
    return state.pen.colour + ' ' + state.pen.kind;
  }

  function sides(state) {
    return 'Circles: ' + state.sides + ' sides' + (state.sides >= MOST_SIDES ? ', the most' :
        state.sides <= FEWEST_SIDES ? ', the fewest' : '') + '.';
  }

  // What a callback did, from the state before and after it; null when it
  // has nothing to tell. The arguments say which callback it was: the
  // mouse's four, the keyboard's three, a menu's one (the reshape's two
  // change only where things are).
  function words(args, before, now) {
    if (args.length == 4) {
      if (now.count == before.count) return null;
      var placed = shapeWords(now.shapes[now.count - 1]).replace(' at ', ' placed at ');
      return (now.count <= before.count ? 'New picture: ' + placed : capital(placed)) + '; ' +
          shapes(now.count) + '.';
    }
    if (args.length == 3) {
      var key = String.fromCharCode(args[0]);
      return key == 'I' || key == 'i' || now.sides != before.sides ? sides(now) : null;
    }
    if (args.length == 1) {
      if (now.count == 0 && before.count > 0) return 'Erased: no shapes.';
      if (pen(now) != pen(before)) return 'Pen: ' + pen(now) + '.';
      return 'Unchanged: ' + pen(now) + ' pen; ' + shapes(now.count) + '.';
    }
    return null;
  }

  // ---- Telling -------------------------------------------------------------

  function heard(args) {
    if (ended) return;
    var before = last;
    last = read();
    var told = words(args, before, last);
    stale = true;
    if (told !== null) tell(told);
    else wait();
  }

  // The contents, when they differ from what #contents shows.
  function describe() {
    stale = false;
    var items = last.shapes.map(function(shape) { return capital(shapeWords(shape)) + '.'; });
    var now = last.count + '|' + items.join('|');
    if (now == described) return;
    described = now;
    count.textContent = capital(shapes(last.count)) + '.';
    list.replaceChildren.apply(list, items.map(function(item) {
      var element = document.createElement('li');
      element.textContent = item;
      return element;
    }));
  }

  // Tells the words once input has been quiet: only the last of a burst.
  function tell(words) {
    if (!document.hidden) pending = words;
    wait();
  }

  // The words and the description wait for input to be quiet, so that the
  // frames that answer input lay out nothing but the picture, and a burst
  // is told and described once. While a menu is open they wait for it to
  // close: a screen reader is saying its entries then, and words told over
  // them would seem to be the menu's (the menu's choice, if one is made,
  // has the last words); and a change laid out under an open menu made
  // Firefox's next choice from it wait.
  function wait() {
    clearTimeout(quiet);
    if ((pending === null && !stale) || document.querySelector('.glut-menu')) return;
    quiet = setTimeout(function() {
      describe();
      if (document.hidden || pending === null) return;
      // The same words again are a change too, or they would not be told.
      said.textContent = pending + (said.textContent == pending ? '\u00a0' : '');
      pending = null;
    }, QUIET);
  }

  // Said the moment it happens: nothing comes after it.
  function tellNow(words) {
    clearTimeout(quiet);
    pending = null;
    describe();
    said.textContent = words;
  }

  // Each callback is watched by one function made for it, which passes it
  // its arguments as they are: called through apply, every callback entered
  // the WebAssembly by Firefox's slow path.
  var entry = getWasmTableEntry;
  var watched = [];
  getWasmTableEntry = function(index) {
    return watched[index] || (watched[index] = watch(entry(index)));
  };
  function watch(callback) {
    return function(a, b, c, d) {
      var n = arguments.length;
      if (n == 0) return callback();  // the display: it changes nothing
      try {
        return n == 1 ? callback(a) : n == 2 ? callback(a, b) : n == 3 ? callback(a, b, c) : callback(a, b, c, d);
      } finally {
        heard(arguments);
      }
    };
  }

  // The keyboard pointer, where it comes to rest, while the window has the
  // keyboard; placed again where it was (the focus back from a menu), it
  // has not moved, and is not told.
  var mark = canvas.parentElement.querySelector('.glut-keyboard-pointer');
  var pointer = '';
  new MutationObserver(function() {
    var at = /translate\((-?\d+)px, *(-?\d+)px\)/.exec(mark.style.transform);
    if (!at || document.activeElement !== canvas || ended) return;
    var now = place(+at[1], canvas.height - at[2]);
    if (now == pointer) return;
    pointer = now;
    tell('Pointer at ' + now + '.');
  }).observe(mark, {attributes: true, attributeFilter: ['style']});

  // The menus are the window's own, and so, in the tree, the picture's
  // children: Orca takes the picture (an "embedded" object) for a document
  // of its own, and says nothing of a focus that moves out of one document
  // into another, such as the first entry of a menu that has just opened.
  // A submenu is named as its entry (glut_menus.js); the main menu, here,
  // as the program, which costs glsketch.js nothing.
  var owned = 0;
  new MutationObserver(function() {
    var ids = Array.prototype.map.call(document.querySelectorAll('.glut-menu'), function(menu) {
      if (!menu.hasAttribute('aria-label')) menu.setAttribute('aria-label', 'glsketch');
      return menu.id || (menu.id = 'glut-menu-' + ++owned);
    });
    if (ids.length > 0) canvas.setAttribute('aria-owns', ids.join(' '));
    else canvas.removeAttribute('aria-owns');
    wait();  // held back while a menu is open, told once none is
  }).observe(canvas.parentElement.parentElement, {childList: true});

  document.addEventListener('visibilitychange', function() {
    if (document.hidden) pending = null;
  });
  canvas.addEventListener('webglcontextrestored', function() {
    tell('The picture is back.');
  });
  var onExit = Module.onExit;
  Module.onExit = function(status) {
    ended = true;
    tellNow('Quit: glsketch has ended.');
    onExit(status);
  };
  describe();
})();
