// Run before emscripten's runtime (--pre-js). Its GL emulation, which
// glBegin and glEnd need, announces itself on the console when the page
// starts; glsketch prints nothing, on the desktop or here. Exactly those
// announcements are dropped: anything else the program writes to its standard
// error still reaches the console.
(function() {
  var announcements = [
    'WARNING: using emscripten GL emulation. This is a collection of limited workarounds, do not expect it to work.',
    'WARNING: using emscripten GL immediate mode emulation. This is very limited in what it supports'
  ];
  var printErr = Module['printErr'] || console.warn.bind(console);
  Module['printErr'] = function(text) {
    if (announcements.indexOf(text) < 0) printErr(text);
  };
})();
