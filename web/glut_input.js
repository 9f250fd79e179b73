// A mouse for those who have none: touch and the keyboard, turned into the
// left clicks and the menu that a GLUT program knows. Linked into the program
// with --js-library, beside glut_menus.js.
//
// Touch and pens, by Pointer Events, which both browsers deliver alike: a tap
// (a finger or a pen's tip that lifts soon, close to where it landed) is a
// left click where it landed; a long press opens the right button's menu
// there and places nothing. Whether a touch is a tap is known only when it
// ends, so the touch events themselves are stopped before emscripten's GLUT,
// which would press the program's button the moment a finger lands, and
// neither touches nor the pen's tip become the browser's compatibility mouse
// events, scrolling or zooming. A pen's barrel button, and its hovering, are
// the mouse's right button and moves, as on pen tablets: those go on as
// mouse events. A second pointer down spoils the first, a palm a pen's stroke.
//
// The keyboard: with the window focused, the arrow keys move a keyboard
// pointer (1 pixel, 10 with Shift), drawn over the canvas by the page as the
// element glut-keyboard-pointer, never into the picture; Enter or Space is a
// left click there; Shift+F10 or the ContextMenu key opens the menu there.
// Keys for an open menu go to it (glut_menus.js), and no key the page takes
// reaches the program, nor does Tab, which moves the focus on the page.
// Every other key still does.
//
// A page hidden, blurred or frozen (another app in front, the screen off)
// ends what was half done there: a finger down places nothing and its long
// press never comes, and an open menu closes, choosing nothing. No key is
// held for the page: a held key has acted when it went down.
//
// Like glut_menus.js, the listeners here are registered when the script
// loads, before glutInit registers GLUT's own on the same window and phase.
var LibraryGlutInput = {
  $GlutInput__deps: ['$GLUT', '$GlutMenus'],
  $GlutInput__postset: 'GlutInput.init();',
  $GlutInput: {
    LONG_PRESS: 500,     // ms a finger stays down to open the menu
    SLOP: 10,            // CSS px a tapping finger may drift
    touch: null,         // the finger or pen being watched: {id, x, y (page), windowX, windowY,
                         //   width, height (the window's at landing), item (menu entry), timer, spoiled}
    fingers: {},         // the pointer type of each finger or pen down now, by pointer id
    pointer: null,       // the keyboard pointer {x, fromBottom} in window pixels; null until used
    mark: null,          // the element that shows it

    init: function() {
      var canvas = Module['canvas'];
      ['pointerdown', 'pointermove', 'pointerup', 'pointercancel'].forEach(function(type) {
        window.addEventListener(type, GlutInput.onPointer, true);
      });
      ['touchstart', 'touchmove', 'touchend', 'touchcancel'].forEach(function(type) {
        window.addEventListener(type, GlutInput.onTouch, {capture: true, passive: false});
      });
      window.addEventListener('keydown', GlutInput.onKey, true);
      window.addEventListener('keyup', GlutInput.onKey, true);
      window.addEventListener('mousemove', GlutInput.onMouseMove, true);
      // Shown again, the page has nothing half done either. A page is
      // hidden before the browser freezes it, so its freeze comes after this.
      // (visibilitychange bubbles from the document to the window.)
      ['blur', 'pagehide', 'visibilitychange'].forEach(function(type) {
        window.addEventListener(type, GlutInput.interrupt);
      });
      GlutInput.mark = document.createElement('div');
      GlutInput.mark.className = 'glut-keyboard-pointer';
      GlutInput.mark.setAttribute('aria-hidden', 'true');
      canvas.after(GlutInput.mark);
      canvas.addEventListener('focus', GlutInput.showPointer);
      new ResizeObserver(GlutInput.showPointer).observe(canvas);
    },

    // The program's left button, pressed and released at a window point.
    click: function(x, y) {
      if (GlutMenus.ended || !GLUT.mouseFunc) return;
      getWasmTableEntry(GLUT.mouseFunc)(0, 0, x, y);
      getWasmTableEntry(GLUT.mouseFunc)(0, 1, x, y);
    },

    // Opens the right button's menu at a point of the page.
    openMenu: function(x, y, byKeyboard) {
      var menu = GlutMenus.attached[2];
      if (menu && !GlutMenus.ended) GlutMenus.show(menu, x, y, byKeyboard);
    },

    // ---- Touch -------------------------------------------------------------

    // Touch events on the window or a menu (one that has closed under the
    // finger too) are theirs: none reaches GLUT's touch handler. On the window
    // none turns into mouse events, a scroll or a zoom; a menu taller than
    // the screen scrolls, and its entries are kept from mouse events by their
    // pointerdown.
    onTouch: function(event) {
      var target = event.target;
      if (target === Module['canvas']) {
        if (event.cancelable) event.preventDefault();
      } else if (!GlutMenus.inMenu(target) && target.isConnected) {
        return;
      }
      event.stopImmediatePropagation();
    },

    onPointer: function(event) {
      if (event.pointerType == 'mouse' || event.button > 0 || GlutMenus.ended) return;
      var touch = GlutInput.touch;
      var mine = touch !== null && touch.id == event.pointerId;
      switch (event.type) {
        case 'pointerdown': GlutInput.onFingerDown(event); break;
        case 'pointermove':
          if (mine && Math.hypot(event.clientX - touch.x, event.clientY - touch.y) > GlutInput.SLOP) {
            GlutInput.spoil();
          }
          break;
        case 'pointerup':
          delete GlutInput.fingers[event.pointerId];
          if (mine) GlutInput.onFingerUp(event);
          break;
        case 'pointercancel':
          delete GlutInput.fingers[event.pointerId];
          if (mine) GlutInput.forget();
          break;
      }
    },

    onFingerDown: function(event) {
      var fingers = GlutInput.fingers, type = event.pointerType;
      // The first finger of a touch, or a pen, starts afresh, whatever of its
      // kind was missed before; one of another kind still down spoils it.
      if (event.isPrimary) {
        for (var id in fingers) if (fingers[id] == type) delete fingers[id];
        GlutInput.forget();
      }
      fingers[event.pointerId] = type;
      var canvas = Module['canvas'];
      var onMenu = GlutMenus.open !== null;
      // Several fingers: neither a tap nor a long press.
      if (GlutInput.touch !== null) GlutInput.spoil();
      if (!onMenu && event.target !== canvas) return;
      event.preventDefault();  // no compatibility mouse events
      if (GlutInput.touch !== null || Object.keys(fingers).length > 1) return;
      var touch = GlutInput.touch = {id: event.pointerId, x: event.clientX, y: event.clientY,
                                     width: canvas.width, height: canvas.height,
                                     item: null, timer: null, spoiled: false};
      if (onMenu) {
        // A finger elsewhere closes the menu, and is spent on that.
        if (GlutMenus.inMenu(event.target)) touch.item = event.target.closest('.glut-menu-entry');
        else GlutMenus.close();
        touch.spoiled = touch.item === null;
        return;
      }
      var box = canvas.getBoundingClientRect();
      touch.windowX = event.clientX - box.left;
      touch.windowY = event.clientY - box.top;
      touch.timer = setTimeout(GlutInput.onLongPress, GlutInput.LONG_PRESS);
    },

    // Whether the window kept its size since the finger landed: a touch
    // across a resize (a phone turned) places nothing.
    sameWindow: function(touch) {
      var canvas = Module['canvas'];
      return touch.width == canvas.width && touch.height == canvas.height;
    },

    onLongPress: function() {
      var touch = GlutInput.touch;
      touch.timer = null;
      if (touch.spoiled) return;
      touch.spoiled = true;  // its lift places nothing
      if (GlutInput.sameWindow(touch)) GlutInput.openMenu(touch.x, touch.y, false);
    },

    onFingerUp: function(event) {
      var touch = GlutInput.touch;
      var spoiled = touch.spoiled;
      GlutInput.forget();
      if (spoiled) return;
      if (touch.item !== null) {
        // A tap on a menu's entry, lifted on the same entry.
        var under = document.elementFromPoint(event.clientX, event.clientY);
        if (under && under.closest('.glut-menu-entry') === touch.item) GlutMenus.activate(touch.item, false);
      } else if (GlutInput.sameWindow(touch)) {
        GlutInput.click(touch.windowX, touch.windowY);
      }
    },

    // The finger watched is no tap, nor a long press to come.
    spoil: function() {
      var touch = GlutInput.touch;
      if (touch === null) return;
      touch.spoiled = true;
      if (touch.timer !== null) clearTimeout(touch.timer);
      touch.timer = null;
    },

    // No finger is watched any more.
    forget: function() {
      GlutInput.spoil();
      GlutInput.touch = null;
    },

    // The fingers down stay noted until they lift, or the next touch starts afresh.
    interrupt: function() {
      GlutInput.forget();
      GlutMenus.close();
    },

    // ---- The keyboard pointer ---------------------------------------------

    STEPS: {ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, 1], ArrowDown: [0, -1]},

    // The pointer in window coordinates (y from the top), inside the window.
    // It starts at the centre, or where the mouse last was, and keeps its
    // distance from the lower-left corner when the window is resized, as
    // the picture does. A window too small for it holds it at its edge
    // without moving it, so that it is back where it was once the window is
    // large again, as the picture's shapes are.
    pointerAt: function() {
      var canvas = Module['canvas'];
      var pointer = GlutInput.pointer;
      if (pointer === null) {
        pointer = GlutInput.pointer = {x: canvas.width >> 1, fromBottom: canvas.height - 1 - (canvas.height >> 1)};
      }
      var fromBottom = Math.max(0, Math.min(pointer.fromBottom, canvas.height - 1));
      return {x: Math.max(0, Math.min(pointer.x, canvas.width - 1)), y: canvas.height - 1 - fromBottom};
    },

    // Places the mark, which shows only while the window has the focus; its
    // focus places it again. Moved by a transform, which leaves the page's
    // layout as it was: GLUT measures the canvas on every move of the mouse,
    // and a changed layout would have to be worked out again there and then.
    showPointer: function() {
      if (document.activeElement !== Module['canvas']) return;
      var at = GlutInput.pointerAt();
      GlutInput.mark.style.transform = 'translate(' + at.x + 'px,' + at.y + 'px)';
    },

    onMouseMove: function(event) {
      if (event.target !== Module['canvas']) return;
      var canvas = Module['canvas'];
      var box = canvas.getBoundingClientRect();
      GlutInput.pointer = {x: Math.floor(event.clientX - box.left),
                           fromBottom: canvas.height - 1 - Math.floor(event.clientY - box.top)};
      GlutInput.showPointer();
    },

    onKey: function(event) {
      if (GlutMenus.ended) return;
      if (GlutMenus.open !== null) {
        // The menu has the keyboard.
        event.stopImmediatePropagation();
        if (event.type == 'keydown') GlutMenus.onKey(event);
        return;
      }
      var key = event.key;
      // GLUT would take Tab for the program, and so keep the keyboard on the page.
      if (key == 'Tab') event.stopImmediatePropagation();
      var step = GlutInput.STEPS[key];
      var menuKey = key == 'ContextMenu' || (key == 'F10' && event.shiftKey);
      var clickKey = key == 'Enter' || key == ' ';
      if (document.activeElement !== Module['canvas'] || event.ctrlKey || event.altKey ||
          event.metaKey || !(step || menuKey || clickKey)) {
        return;
      }
      event.stopImmediatePropagation();
      event.preventDefault();
      if (event.type != 'keydown') return;
      var at = GlutInput.pointerAt();
      if (step) {
        // From where it is shown, whatever the window hides.
        var distance = event.shiftKey ? 10 : 1;
        GlutInput.pointer = {x: at.x + step[0] * distance,
                             fromBottom: Module['canvas'].height - 1 - at.y + step[1] * distance};
        GlutInput.showPointer();
      } else if (!event.repeat) {
        // Held down, the key clicks or opens the menu once.
        if (clickKey) {
          GlutInput.click(at.x, at.y);
        } else {
          var box = Module['canvas'].getBoundingClientRect();
          GlutInput.openMenu(box.left + at.x, box.top + at.y, true);
        }
      }
    }
  }
};

// Whatever has a mouse callback takes touch and the keyboard too.
LibraryGlutInput.glutMouseFunc__deps = ['$GlutInput'];

mergeInto(LibraryManager.library, LibraryGlutInput);
