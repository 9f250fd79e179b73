// What emscripten's GLUT lacks and glsketch calls: pop-up menus with
// submenus on a mouse button, the window's title, and the end of the program;
// and fixes to what it has: keys typed with Caps Lock, a window that a person
// resizes, releases of presses made outside the window, and a capture of the
// mouse that costs a click. Linked into the program with --js-library;
// glut_input.js adds touch and the keyboard.
//
// The "window" is the page's canvas; its parent element is the window's
// frame, which the page lets a person resize and whose stylesheet keeps it
// within the screen's room, as a window manager sizes a window. The menus are
// elements of the page, styled by its stylesheet through the classes
// glut-menu, glut-menu-entry, glut-submenu-entry and glut-menu-separator. They
// follow WAI-ARIA's menu pattern: an entry with an empty label, which GLUT
// programs use to set entries apart, is a separator that chooses nothing.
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
    open: null,          // the open menu: {elements (by level), press: {button, x, y, moved},
                         //   returnFocus: what had the focus before}
    swallowRelease: {},  // buttons whose release belongs to a menu
    pressedInWindow: {}, // buttons last pressed on the canvas
    ended: false,

    init: function() {
      // In the capture phase, before GLUT's.
      window.addEventListener('mousedown', GlutMenus.onPress, true);
      window.addEventListener('mouseup', GlutMenus.onRelease, true);
      window.addEventListener('mousemove', GlutMenus.onMove, true);
      window.addEventListener('contextmenu', GlutMenus.onContextMenu, true);
      // (A blurred or hidden page closes them too: glut_input.js.)
      // Menus close as the screen turns or the window is resized, as a
      // desktop's do, rather than stay where they may no longer fit.
      window.addEventListener('resize', GlutMenus.close);
      document.addEventListener('focusout', GlutMenus.onFocusOut);
      // GLUT captures the mouse on each press in the window (setCapture, which
      // Firefox alone has), so that the press's moves and release come to the
      // window wherever they are. Its listeners are the page's, and hear
      // them anyway; the capture only cost Firefox time, about 0.4 ms of a
      // tab's first click. Without it, Firefox sends them where the other
      // browsers do.
      Module['canvas'].setCapture = function() {};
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
      var frame = Module['canvas'].parentElement;
      new ResizeObserver(GlutMenus.onFrameResized).observe(frame);
      // The size the program asks for (glutInitWindowSize) is the frame's;
      // the stylesheet may leave less, and the frame's observer then
      // reshapes the window.
      Browser.resizeListeners.push(function(width, height) {
        frame.style.width = width + 'px';
        frame.style.height = height + 'px';
      });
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
        if (entry !== null) GlutMenus.activate(entry, false);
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

    // Shows the menu with its top-left corner at the point, kept on the
    // screen, and gives it the focus: on its first entry when the keyboard
    // opened it, else on the menu itself, so that the arrows reach it too.
    show: function(identifier, x, y, byKeyboard) {
      GlutMenus.close();
      GlutMenus.open = {elements: [], press: null, returnFocus: document.activeElement};
      var element = GlutMenus.showLevel(identifier, x, y);
      (byKeyboard && element.querySelector('[role=menuitem]') || element).focus({preventScroll: true});
    },

    // Lays out and styles every menu once, out of sight, once the first frame
    // is on the screen: a browser's first menu of a page costs it several
    // times what later ones do (its styles, fonts and text met for the first
    // time), and a person's first long press or right click would wait for
    // that. Each menu is put on the page and taken off again within this one
    // task, so nothing draws, announces, focuses or presses it; a menu open
    // already stays as it is.
    prepare: function() {
      var open = GlutMenus.open;
      GlutMenus.menus.forEach(function(menu, index) {
        GlutMenus.open = {elements: []};
        GlutMenus.showLevel(index + 1, 0, 0).remove();
      });
      GlutMenus.open = open;
    },

    // Opens a menu beside the entry opener (or at x, y for the first level, with none),
    // and returns its element.
    showLevel: function(identifier, x, y, opener) {
      var menu = GlutMenus.menus[identifier - 1];
      var element = document.createElement('div');
      element.className = 'glut-menu';
      element.setAttribute('role', 'menu');
      element.tabIndex = -1;
      if (opener) element.setAttribute('aria-label', opener.textContent);
      element.glutOpener = opener;
      var level = GlutMenus.open.elements.length;
      menu.entries.forEach(function(entry) {
        var item = document.createElement('div');
        element.appendChild(item);
        if (entry.label === '') {
          item.className = 'glut-menu-entry glut-menu-separator';
          item.setAttribute('role', 'separator');
          return;
        }
        item.className = entry.submenu ? 'glut-menu-entry glut-submenu-entry' : 'glut-menu-entry';
        item.setAttribute('role', 'menuitem');
        item.tabIndex = -1;
        item.textContent = entry.label;
        item.glutEntry = entry;
        item.glutCallback = menu.callback;
        if (entry.submenu) {
          item.setAttribute('aria-haspopup', 'menu');
          item.setAttribute('aria-expanded', 'false');
        }
        // Pointing at an entry closes the submenus of this level, and opens
        // its own: on a move of the mouse or a pen over it, not on the hover
        // that browsers move by themselves when a menu opens under where a
        // finger last was.
        item.addEventListener('mousemove', function() {
          if (item.getAttribute('aria-expanded') == 'true') return;
          GlutMenus.closeFrom(level + 1);
          if (entry.submenu) GlutMenus.openSubmenu(item, false);
        });
      });
      // Last in the page's main part, where assistive technology looks for
      // it, after the menus open. Not beside the window: the window's frame is
      // an inline box, a menu there would sit on its line, and taking the menu
      // off would lay that line and the window's contents out again.
      Module['canvas'].parentElement.parentElement.append(element);
      GlutMenus.open.elements.push(element);
      var width = element.offsetWidth, height = element.offsetHeight;
      var screen = document.documentElement;
      if (opener) {
        // Beside its entry: right of its menu, or left when the screen ends first.
        var box = opener.parentElement.getBoundingClientRect();
        x = box.right + width <= screen.clientWidth ? box.right : box.left - width;
        y = opener.getBoundingClientRect().top;
      }
      element.style.left = Math.max(0, Math.min(x, screen.clientWidth - width)) + 'px';
      element.style.top = Math.max(0, Math.min(y, screen.clientHeight - height)) + 'px';
      return element;
    },

    openSubmenu: function(item, byKeyboard) {
      var level = GlutMenus.open.elements.indexOf(item.parentElement);
      GlutMenus.closeFrom(level + 1);
      item.setAttribute('aria-expanded', 'true');
      // A submenu that a pointer opens leaves the focus where it is.
      var first = GlutMenus.showLevel(item.glutEntry.submenu, 0, 0, item).querySelector('[role=menuitem]');
      if (byKeyboard && first) first.focus({preventScroll: true});
    },

    // An entry taken by a click, a tap or a key: a submenu opens, a
    // separator only closes the menus, any other entry is chosen.
    activate: function(item, byKeyboard) {
      if (!item.glutEntry) GlutMenus.close();
      else if (item.glutEntry.submenu) GlutMenus.openSubmenu(item, byKeyboard);
      else GlutMenus.choose(item);
    },

    closeFrom: function(level) {
      if (GlutMenus.open === null) return;
      var elements = GlutMenus.open.elements;
      var closing = elements.slice(level);
      if (closing.length == 0) return;
      // A submenu's focus goes back to the entry that opened it.
      var opener = closing[0].glutOpener;
      if (opener) {
        opener.setAttribute('aria-expanded', 'false');
        if (closing.some(function(menu) { return menu.contains(document.activeElement); })) {
          opener.focus({preventScroll: true});
        }
      }
      elements.splice(level);
      closing.forEach(function(element) { element.remove(); });
    },

    // Closes every menu. The focus, when it was in one, goes back to what
    // had it before the menu opened.
    close: function() {
      var open = GlutMenus.open;
      if (open === null) return;
      var focused = GlutMenus.inMenu(document.activeElement);
      GlutMenus.closeFrom(0);
      GlutMenus.open = null;
      if (!focused) return;
      if (open.returnFocus && open.returnFocus.isConnected) open.returnFocus.focus({preventScroll: true});
      else document.activeElement.blur();
    },

    // Focus gone elsewhere (Tab, a click on the page) closes the menus.
    onFocusOut: function(event) {
      if (GlutMenus.inMenu(event.target) && !GlutMenus.inMenu(event.relatedTarget)) GlutMenus.close();
    },

    // The keys of an open menu, as WAI-ARIA's menu pattern has them.
    onKey: function(event) {
      var elements = GlutMenus.open.elements;
      var focused = document.activeElement;
      var level = elements.indexOf(focused.closest('.glut-menu'));
      if (level < 0) level = elements.length - 1;
      var items = Array.prototype.slice.call(elements[level].querySelectorAll('[role=menuitem]'));
      var at = items.indexOf(focused), last = items.length - 1;
      var go = function(index) { items[index].focus({preventScroll: true}); };
      switch (event.key) {
        case 'ArrowDown': go(at < last ? at + 1 : 0); break;
        case 'ArrowUp': go(at > 0 ? at - 1 : last); break;
        case 'Home': go(0); break;
        case 'End': go(last); break;
        case 'ArrowRight':
          if (at >= 0 && items[at].glutEntry.submenu) GlutMenus.openSubmenu(items[at], true);
          break;
        case 'Enter': case ' ':
          if (at >= 0 && !event.repeat) GlutMenus.activate(items[at], true);
          break;
        case 'ArrowLeft': if (level > 0) GlutMenus.closeFrom(level); break;
        case 'Escape': if (level > 0) GlutMenus.closeFrom(level); else GlutMenus.close(); break;
        case 'Tab': GlutMenus.close(); break;
        default: return;
      }
      event.preventDefault();
    },

    // As freeglut: the menus close, then the menu's callback gets the value.
    // The program's callbacks are called as GLUT calls them, through
    // getWasmTableEntry, which emscripten's runtime always has: written out,
    // not as the makeDynCall macro that expands to it, so that these files
    // stay plain JavaScript, which the build minifies (toolkit.cmake).
    choose: function(entry) {
      GlutMenus.close();
      try {
        getWasmTableEntry(entry.glutCallback)(entry.glutEntry.value);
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
      // GLUT's handlers call, and take the event for, only the callbacks
      // there are; touches on the window never reach them (glut_input.js).
      GLUT.mouseFunc = GLUT.keyboardFunc = 0;
      ABORT = true;  // a redisplay already asked for is dropped
      if (Module['onExit']) Module['onExit'](status);
    }
  },

  glutCreateMenu: function(callback) {
    // The first frame is asked for after this, by glutMainLoop, so this runs
    // in that frame, and the menus are prepared once it is drawn.
    if (!GlutMenus.menus.length) requestAnimationFrame(function() { setTimeout(GlutMenus.prepare); });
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
