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
    document.getElementById('restart').focus();
  }
};

document.getElementById('restart').addEventListener('click', function() {
  location.reload();
});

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
