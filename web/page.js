// The page around glsketch: gives the program its canvas, and when the
// program ends (the menu's "Quit"), says so and offers to start it again.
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
