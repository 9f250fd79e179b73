// What a screen reader on Linux gets of the page: a private session bus
// with the accessibility bus beside it (AT-SPI, from at-spi2-core), on
// which a browser started with startBrowser's screen reader option shows
// its pages; the page's tree as AT-SPI shows it, read afresh for each
// reading by atspi_tree.py with Debian's python3 and its pyatspi; and Orca,
// the screen reader (through orca_session.py), whose words are the SPEECH
// OUTPUT lines of its debug log, as it speaks them to a speech-dispatcher of
// the session's own. Start at startAccessibilityBus.
//
// Everything is started here as a child of this process, each in the
// foreground, and ended by its own handle; stop() then fails when a process
// that these started (one the buses started on their own) is still running
// with the session's folder, naming it, and ends it by its PID.
import { spawn, execFile } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { installHint } from './packages.mjs';
import { BOUND } from './tab.mjs';
import { startXvfb } from './browsers.mjs';
import { WEBKIT_SCREEN } from './webkit.mjs';

const run = promisify(execFile);
const READER = path.join(path.dirname(fileURLToPath(import.meta.url)), 'atspi_tree.py');
const UNSETTLED = 75;  // its exit status for a tree that changed as it was read
// Debian's own python3, which has pyatspi, whatever python3 comes first on the PATH.
const PYTHON = '/usr/bin/python3';
const BUS_LAUNCHER = '/usr/libexec/at-spi-bus-launcher';
const DBUS = '/usr/bin/dbus-daemon';
const GDBUS = '/usr/bin/gdbus';
// Orca, as one of several at once, its log written as it goes.
const ORCA = path.join(path.dirname(fileURLToPath(import.meta.url)), 'orca_session.py');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A child process that ends by its handle: stop() sends SIGTERM and waits.
function child(command, args, env, what) {
  const process_ = spawn(command, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let log = '';
  const keep = (data) => { log = (log + data).slice(-4000); };
  process_.stdout.on('data', keep);
  process_.stderr.on('data', keep);
  const ended = new Promise((resolve) => process_.once('exit', resolve));
  return {
    process: process_,
    log: () => log,
    running: () => process_.exitCode === null && process_.signalCode === null,
    stop: async () => {
      if (process_.exitCode !== null || process_.signalCode !== null) return;
      process_.kill('SIGTERM');
      const timer = setTimeout(() => process_.kill('SIGKILL'), 10000);
      await ended;
      clearTimeout(timer);
    },
    what,
  };
}

function requireFile(file, thing = file) {
  if (!existsSync(file)) throw new Error(`${file} is missing: ${installHint(thing)}`);
}

// The processes, other than this one, whose environment names folder: what
// the session started and has not ended. Only this user's can be read,
// which are the only ones the session can have started.
function leftBehind(folder) {
  const found = [];
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    if (Number(pid) === process.pid) continue;
    try {
      if (readFileSync(`/proc/${pid}/environ`, 'latin1').includes(folder)) {
        found.push(`${pid} ${readFileSync(`/proc/${pid}/cmdline`, 'latin1').replace(/\0/g, ' ').trim()}`);
      }
    } catch {
      // gone meanwhile, or another user's
    }
  }
  return found;
}

// Starts a session as a screen reader's: an X display (the browser's and
// Orca's, which reads keys and windows there), a session bus
// of its own, in the foreground, and the accessibility bus's launcher on it,
// with a runtime folder of their own. Resolves to { env (for a browser or
// Orca on it), display, tree(title), startOrca(), stop() }.
export async function startAccessibilityBus() {
  requireFile(BUS_LAUNCHER);
  requireFile(PYTHON, 'python3');
  requireFile(DBUS, 'dbus-run-session');
  requireFile(GDBUS, 'gdbus');
  const folder = mkdtempSync(path.join(tmpdir(), 'glsketch-atspi-'));
  const runtime = path.join(folder, 'runtime');
  mkdirSync(runtime, { mode: 0o700 });
  chmodSync(runtime, 0o700);
  const env = {
    ...process.env,
    XDG_RUNTIME_DIR: runtime,
    GLSKETCH_ATSPI_SESSION: folder,  // marks what the session started (leftBehind)
    GNOME_ACCESSIBILITY: '1',
  };
  delete env.NO_AT_BRIDGE;
  const started = [];
  const stop = async () => {
    for (const one of started.reverse()) await one.stop();
    started.length = 0;
    // The buses' own children (the registry, dconf) end as their bus does;
    // a moment's grace for them before looking.
    let left = leftBehind(folder);
    for (let tries = 0; left.length > 0 && tries < 50; tries++) {
      await sleep(100);
      left = leftBehind(folder);
    }
    // Those left are this session's (they carry its folder): ended, by
    // their PIDs, and named in the failure.
    for (const line of left) {
      try {
        process.kill(Number(line.split(' ')[0]), 'SIGKILL');
      } catch {
        // ended meanwhile
      }
    }
    rmSync(folder, { recursive: true, force: true });
    if (left.length > 0) throw new Error(`the screen reader's session left processes behind:\n  ${left.join('\n  ')}`);
  };
  try {
    // X's own pointer rests in the screen's middle, away from the browser's
    // window at its corner, where its moves would move the page's pointer.
    const xvfb = await startXvfb(`${WEBKIT_SCREEN.width}x${WEBKIT_SCREEN.height}x24`);
    started.push(xvfb);
    env.DISPLAY = xvfb.display;
    const bus = child(DBUS, ['--session', '--nofork', '--nopidfile', '--print-address=1'], env, 'the session bus');
    started.push(bus);
    env.DBUS_SESSION_BUS_ADDRESS = await new Promise((resolve, reject) => {
      let out = '';
      const timer = setTimeout(() => reject(new Error(`dbus-daemon gave no address within 30 s: ${bus.log()}`)), 30000);
      bus.process.stdout.on('data', (data) => {
        out += data;
        if (out.includes('\n')) {
          clearTimeout(timer);
          resolve(out.trim());
        }
      });
      bus.process.once('exit', (code) => reject(new Error(`dbus-daemon ended (${code}): ${bus.log()}`)));
    });
    const launcher = child(BUS_LAUNCHER, ['--launch-immediately'], env, 'the accessibility bus');
    started.push(launcher);
    // Up once it answers for the accessibility bus's address.
    const begun = Date.now();
    for (;;) {
      try {
        await run(GDBUS, ['call', '--session', '--dest', 'org.a11y.Bus', '--object-path', '/org/a11y/bus',
          '--method', 'org.a11y.Bus.GetAddress'], { env });
        break;
      } catch (error) {
        if (!launcher.running()) throw new Error(`at-spi-bus-launcher ended: ${launcher.log()}`);
        if (Date.now() - begun > BOUND) throw new Error(`the accessibility bus did not come up: ${error.message}`);
        await sleep(100);
      }
    }
  } catch (error) {
    await stop().catch(() => {});
    throw error;
  }

  return {
    env,
    display: env.DISPLAY,
    // The tree of the document titled so, as AT-SPI shows it now, or null
    // (atspi_tree.py has its form). A reading that met the tree changing is
    // made again, for up to BOUND.
    tree: async (title) => {
      for (const begun = Date.now(); ;) {
        try {
          return JSON.parse((await run(PYTHON, [READER, title], { env, timeout: BOUND })).stdout);
        } catch (error) {
          if (/No module named 'pyatspi'/.test(error.stderr)) throw new Error(`${PYTHON} has no pyatspi: ${installHint('python3:pyatspi')}`);
          if (error.code !== UNSETTLED || Date.now() - begun > BOUND) throw error;
        }
        await sleep(50);
      }
    },
    // Starts Orca on the session, with its own home and debug log: resolves
    // to { spoken(), stop() } once it listens; spoken() gives what it has
    // spoken so far, one string per SPEECH OUTPUT line.
    startOrca: async () => startOrca(env, folder, started),
    stop,
  };
}

// Orca's log line for each thing it says: "TIME - SPEECH OUTPUT: 'words'",
// perhaps followed by the voice's settings in braces.
const SPOKEN = / - SPEECH OUTPUT: '(.*)'(?:\{[^}]*\})?$/;

async function startOrca(sessionEnv, folder, started) {
  requireFile('/usr/bin/orca', 'orca');
  requireFile('/usr/bin/speech-dispatcher', 'speech-dispatcher');
  const home = path.join(folder, 'orca-home');
  mkdirSync(home, { recursive: true });
  const socket = path.join(sessionEnv.XDG_RUNTIME_DIR, 'speechd.sock');
  const env = {
    ...sessionEnv, HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_CACHE_HOME: path.join(home, '.cache'), XDG_DATA_HOME: path.join(home, '.local/share'),
    // Orca's speech goes to this speech-dispatcher alone, which spawns none of its own.
    SPEECHD_ADDRESS: `unix_socket:${socket}`,
  };
  // In the foreground, kept up without clients, on the session's socket,
  // with a configuration of its own: its dummy voice into ALSA's null
  // device, as a machine without sound has nowhere else to speak, and
  // speech-dispatcher will not start without a voice that opens its sound.
  const config = path.join(folder, 'speech-dispatcher');
  mkdirSync(path.join(config, 'modules'), { recursive: true });
  writeFileSync(path.join(config, 'speechd.conf'),
    'AddModule "dummy" "sd_dummy" "dummy.conf"\nDefaultModule dummy\nAudioOutputMethod "alsa"\nAudioALSADevice "null"\n');
  writeFileSync(path.join(config, 'modules', 'dummy.conf'), '');
  const speech = child('/usr/bin/speech-dispatcher', ['--run-single', '--timeout', '0',
    '--communication-method', 'unix_socket', '--socket-path', socket, '--config-dir', config,
    '--pid-file', path.join(folder, 'speechd.pid'), '--log-dir', path.join(folder, 'speechd-log')], env,
  'speech-dispatcher');
  started.push(speech);
  for (const begun = Date.now(); !existsSync(socket); await sleep(50)) {
    if (!speech.running()) throw new Error(`speech-dispatcher ended: ${speech.log()}`);
    if (Date.now() - begun > BOUND) throw new Error(`speech-dispatcher did not listen within ${BOUND / 1000} s: ${speech.log()}`);
  }
  const log = path.join(folder, 'orca.log');
  writeFileSync(log, '');
  const orca = child(PYTHON, [ORCA, `--debug-file=${log}`], env, 'Orca');
  started.push(orca);
  const spoken = () => readFileSync(log, 'utf8').split('\n').map((line) => SPOKEN.exec(line)?.[1])
    .filter((words) => words !== undefined);
  // Orca listens once it says so.
  const begun = Date.now();
  while (!/ORCA: Startup complete/.test(readFileSync(log, 'utf8'))) {
    if (!orca.running()) throw new Error(`Orca ended: ${orca.log()}`);
    if (Date.now() - begun > 3 * BOUND) throw new Error(`Orca did not start within ${3 * BOUND / 1000} s: ${orca.log()}${readFileSync(log, "utf8").slice(-3000)}`);
    await sleep(100);
  }
  return {
    spoken,
    log: () => readFileSync(log, 'utf8'),
    stop: async () => {
      await orca.stop();
      await speech.stop();
    },
  };
}
