// What emscripten's GLUT lacks and glsketch calls: pop-up menus with
// submenus on a mouse button, the window's title, and the end of the program;
// and fixes to what it has: keys typed with Caps Lock, a window that a person
// resizes, and releases of presses made outside the window. Linked into the
// program with --js-library.
//
// The "window" is the page's canvas; its parent element is the window's
// frame, which the page lets a person resize. The menus are elements of the
// page, styled by its stylesheet through the classes glut-menu,
// glut-menu-entry and glut-submenu-entry.
//
// A press that opens a menu or chooses from it is the menu's: it is stopped
// before emscripten's GLUT sees it, so it never reaches the program's mouse
// callback. For that the listeners here are registered when the script loads,
// before glutInit registers GLUT's own on the same window and phase.
var LibraryGlutMenus = {
  $GlutMenus__deps: ['$GLUT', '$Browser', 'glutReshapeWindow'],
  $GlutMenus__postset: 'GlutMenus.init();',
  $GlutMenus: {
    menus: [],           // by identifier - 1: {callback, entries: [{label, value, submenu}]}
    currentMenu: 0,      // the identifier that glutAddMenuEntry adds to; 0 for none
    attached: {},        // mouse button -> menu identifier
    open: null,          // the open menu: {elements, press: {button, x, y, moved}}
    swallowRelease: {},  // buttons whose release belongs to a menu
    pressedInWindow: {}, // buttons last pressed on the canvas
    ended: false,
    frameObserver: null,

    init: function() {
      var capture = true;
      window.addEventListener('mousedown', GlutMenus.onPress, capture);
      window.addEventListener('mouseup', GlutMenus.onRelease, capture);
      window.addEventListener('mousemove', GlutMenus.onMove, capture);
      window.addEventListener('contextmenu', GlutMenus.onContextMenu, capture);
      window.addEventListener('blur', GlutMenus.close);
      // GLUT reads the old keyCode, and so takes Caps Lock's "I" for "i": the
      // character the browser reports typed is the one to give the program.
      var getASCIIKey = GLUT.getASCIIKey;
      GLUT.getASCIIKey = function(event) {
        var typed = event['key'];
        if (typed && typed.length == 1 && typed.charCodeAt(0) < 128 &&
            !event['ctrlKey'] && !event['altKey'] && !event['metaKey']) {
          return typed.charCodeAt(0);
        }
        return getASCIIKey(event);
      };
      // The program's end: emscripten hands exit() to quit_ and, as the page
      // keeps the runtime alive for its event handlers, ends nothing itself.
      var quit = quit_;
      quit_ = function(status, toThrow) {
        GlutMenus.end(status);
        quit(status, toThrow);
      };
      if (Module['canvas'] && Module['canvas'].parentElement && window.ResizeObserver) {
        GlutMenus.frameObserver = new ResizeObserver(GlutMenus.onFrameResized);
        GlutMenus.frameObserver.observe(Module['canvas'].parentElement);
      }
    },

    stop: function(event) {
      event.preventDefault();
      event.stopImmediatePropagation();
    },

    inMenu: function(node) {
      return GlutMenus.open !== null && GlutMenus.open.elements.some(function(menu) {
        return menu.contains(node);
      });
    },

    onPress: function(event) {
      if (GlutMenus.ended) return;
      GlutMenus.pressedInWindow[event.button] = event.target === Module['canvas'];
      if (GlutMenus.open !== null) {
        if (!GlutMenus.inMenu(event.target)) {
          // A press elsewhere closes the menu, and is spent on that.
          GlutMenus.close();
          GlutMenus.swallowRelease[event.button] = true;
        }
        GlutMenus.stop(event);
        return;
      }
      var menu = GlutMenus.attached[event.button];
      if (event.target !== Module['canvas'] || !menu) return;
      GlutMenus.stop(event);
      GlutMenus.show(menu, event.clientX, event.clientY);
      GlutMenus.open.press = {button: event.button, x: event.clientX, y: event.clientY, moved: false};
      GlutMenus.swallowRelease[event.button] = true;
    },

    onMove: function(event) {
      var press = GlutMenus.open !== null ? GlutMenus.open.press : null;
      if (press !== null && (event.clientX != press.x || event.clientY != press.y)) press.moved = true;
    },

    onRelease: function(event) {
      if (GlutMenus.ended) return;
      var swallow = GlutMenus.swallowRelease[event.button];
      delete GlutMenus.swallowRelease[event.button];
      if (GlutMenus.open !== null && GlutMenus.inMenu(event.target)) {
        GlutMenus.stop(event);
        var press = GlutMenus.open.press;
        // The release of the press that opened the menu, where it was
        // pressed, leaves the menu open for a click.
        if (press !== null && press.button == event.button && !press.moved) {
          GlutMenus.open.press = null;
          return;
        }
        var entry = event.target.closest('.glut-menu-entry');
        if (entry !== null && entry.glutValue !== undefined) GlutMenus.choose(entry);
        return;
      }
      if (GlutMenus.open !== null) GlutMenus.open.press = null;
      if (swallow) {
        GlutMenus.stop(event);
      } else if (!GlutMenus.pressedInWindow[event.button]) {
        // As a window gets no release of a press made outside it, emscripten's
        // GLUT, which hears every release on the page, is not told.
        event.stopImmediatePropagation();
      }
      delete GlutMenus.pressedInWindow[event.button];
    },

    onContextMenu: function(event) {
      if (event.target === Module['canvas'] || GlutMenus.inMenu(event.target)) event.preventDefault();
    },

    // Shows the menu with its top-left corner at the point, kept inside the page.
    show: function(identifier, x, y) {
      GlutMenus.close();
      GlutMenus.open = {elements: [], press: null};
      GlutMenus.showLevel(identifier, x, y);
    },

    showLevel: function(identifier, x, y) {
      var menu = GlutMenus.menus[identifier - 1];
      var element = document.createElement('div');
      element.className = 'glut-menu';
      element.setAttribute('role', 'menu');
      var level = GlutMenus.open.elements.length;
      menu.entries.forEach(function(entry) {
        var item = document.createElement('div');
        item.className = entry.submenu ? 'glut-menu-entry glut-submenu-entry' : 'glut-menu-entry';
        item.setAttribute('role', 'menuitem');
        item.textContent = entry.label;
        if (entry.submenu) {
          item.setAttribute('aria-haspopup', 'menu');
        } else {
          item.glutValue = entry.value;
          item.glutCallback = menu.callback;
        }
        // Pointing at an entry closes the submenus of this level, and opens its own.
        item.addEventListener('mouseenter', function() {
          GlutMenus.closeFrom(level + 1);
          if (entry.submenu) {
            var box = item.getBoundingClientRect();
            GlutMenus.showLevel(entry.submenu, box.right, box.top);
          }
        });
        element.appendChild(item);
      });
      document.body.appendChild(element);
      var width = element.offsetWidth, height = element.offsetHeight;
      element.style.left = Math.max(0, Math.min(x, window.innerWidth - width)) + 'px';
      element.style.top = Math.max(0, Math.min(y, window.innerHeight - height)) + 'px';
      GlutMenus.open.elements.push(element);
    },

    closeFrom: function(level) {
      if (GlutMenus.open === null) return;
      GlutMenus.open.elements.splice(level).forEach(function(element) { element.remove(); });
    },

    close: function() {
      GlutMenus.closeFrom(0);
      GlutMenus.open = null;
    },

    // As freeglut: the menus close, then the menu's callback gets the value.
    choose: function(entry) {
      GlutMenus.close();
      try {
        {{{ makeDynCall('vi', 'entry.glutCallback') }}}(entry.glutValue);
      } catch (e) {
        // exit() from the callback unwinds to here; end() has run.
        if (!(e instanceof ExitStatus)) throw e;
      }
    },

    onFrameResized: function(entries) {
      if (GlutMenus.ended || !GLUT.reshapeFunc) return;
      var canvas = Module['canvas'];
      var size = entries[entries.length - 1].contentRect;
      var width = Math.round(size.width), height = Math.round(size.height);
      if (width > 0 && height > 0 && (width != canvas.width || height != canvas.height)) {
        _glutReshapeWindow(width, height);
      }
    },

    // The program has ended: no more input, frames or menus reach it, and the
    // page hears of it through Module.onExit(status).
    end: function(status) {
      if (GlutMenus.ended) return;
      GlutMenus.ended = true;
      GlutMenus.close();
      if (GlutMenus.frameObserver) GlutMenus.frameObserver.disconnect();
      [['keydown', GLUT.onKeydown], ['keyup', GLUT.onKeyup], ['mousemove', GLUT.onMousemove],
       ['mousedown', GLUT.onMouseButtonDown], ['mouseup', GLUT.onMouseButtonUp],
       ['mousewheel', GLUT.onMouseWheel], ['DOMMouseScroll', GLUT.onMouseWheel],
       ['touchmove', GLUT.touchHandler], ['touchstart', GLUT.touchHandler],
       ['touchend', GLUT.touchHandler]].forEach(function(listener) {
        window.removeEventListener(listener[0], listener[1], true);
      });
      ABORT = true;  // a redisplay already asked for is dropped
      if (Module['onExit']) Module['onExit'](status);
    }
  },

  glutCreateMenu: function(callback) {
    GlutMenus.menus.push({callback: callback, entries: []});
    return GlutMenus.currentMenu = GlutMenus.menus.length;
  },

  glutAddMenuEntry: function(label, value) {
    GlutMenus.menus[GlutMenus.currentMenu - 1].entries.push(
      {label: UTF8ToString(label), value: value, submenu: 0});
  },

  glutAddSubMenu: function(label, submenu) {
    GlutMenus.menus[GlutMenus.currentMenu - 1].entries.push(
      {label: UTF8ToString(label), value: 0, submenu: submenu});
  },

  glutAttachMenu: function(button) {
    GlutMenus.attached[button] = GlutMenus.currentMenu;
  },

  glutSetWindowTitle: function(title) {
    document.title = UTF8ToString(title);
  }
};

autoAddDeps(LibraryGlutMenus, '$GlutMenus');
mergeInto(LibraryManager.library, LibraryGlutMenus);
