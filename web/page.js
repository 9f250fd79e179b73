// The page around glsketch: gives the program its canvas; says so while the
// browser has taken the picture's graphics away; and when the program ends
// (the menu's "Quit"), says so and offers to start it again.
var Module = {
  canvas: document.getElementById('canvas'),
  onExit: function(status) {
    document.body.classList.add('ended');
    document.getElementById('canvas').tabIndex = -1;
    document.getElementById('ended-text').textContent =
        'glsketch has ended (exit status ' + status + ').';
    document.getElementById('ended').hidden = false;
    restart.focus();
  }
};

var restart = document.getElementById('restart');
restart.addEventListener('click', function() {
  location.reload();
});
// The key that chose "Quit" may still be held down: its repeats must not
// press the button that has the focus now. A key pressed anew does.
restart.addEventListener('keydown', function(event) {
  if (event.repeat) event.preventDefault();
});

// Served, the page is an app that works offline: its manifest lets the
// browser install it, and its service worker keeps its files. Opened from the
// disk it is neither, and asks for neither: the browser can read no manifest
// there and registers no worker, and would only say so in the console.
if (location.protocol === 'https:' || location.protocol === 'http:') {
  var manifest = document.createElement('link');
  manifest.rel = 'manifest';
  manifest.href = 'manifest.webmanifest';
  document.head.append(manifest);
  // Workers exist only in a secure context: https, or http on this machine.
  // The worker starts once the page has loaded and its first frame is on the
  // screen (Chromium may end the load before that frame), so that fetching
  // the files it keeps does not hold up the program's start.
  if (window.isSecureContext && 'serviceWorker' in navigator) {
    window.addEventListener('load', function() {
      requestAnimationFrame(function() { setTimeout(registerWorker); });
    });
  }
}

function registerWorker() {
  navigator.serviceWorker.register('service-worker.js').then(function(registration) {
    // A page left open for days asks for a new version each time it is
    // shown again; what it finds waits for the page's next start.
    document.addEventListener('visibilitychange', function() {
      if (document.visibilityState === 'visible') registration.update().catch(function() {});
    });
  }, function() {});  // without a worker, the page works as from the disk
}

// The WebGL context lost (a phone's page in the background, a GPU reset):
// gl11.js asks for it back and draws the picture again when it comes; until
// then, or for good when it never comes, the picture's place says so.
(function() {
  var canvas = Module.canvas, lost = document.getElementById('lost');
  canvas.addEventListener('webglcontextlost', function() {
    lost.textContent = 'The browser has taken the picture away for now. glsketch keeps its shapes ' +
        'and draws them again when the browser gives the picture back; starting the page again would lose them.';
  });
  canvas.addEventListener('webglcontextrestored', function() {
    lost.textContent = '';
  });
  canvas.addEventListener('webglcontextcreationerror', function(event) {
    lost.textContent = 'This browser cannot draw the picture (WebGL): ' + (event.statusMessage || 'it gave no reason') + '.';
  });
})();
