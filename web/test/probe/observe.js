// Injected by the tests' web server into the page, after the player and
// before the page's controls: it watches the player the page loads and keeps
// what the tests read back in window.probe. The page itself knows nothing of
// it.
'use strict';

window.probe = {
  lines: [],       // [performance.now(), stream, text]
  flips: [],       // performance.now() of each flip
  sound: [],       // the sound log, in the capture tool's timeline form
  started: [],     // the mixer's starts: {what, seq, lateMs, frame}
  soundState: [],  // [performance.now(), state, reason]
  errors: [],
  runs: 0,
  progress: [],    // [performance.now(), received, total, startInMs, ready]
  startAt: null,   // performance.now() when the run began ('start')
  mediaWaits: [],  // the demo waited for media: {atMs, waitedMs}
  musicLate: [],   // the music played on before its sound came: {atMs}
  musicWholeAt: null,    // performance.now() when the last of the music was in
  firstMediaByte: null,  // when the first byte of the media came: {at, bar, text}
};

window.addEventListener('error', (e) => window.probe.errors.push(String(e.message || e)));
window.addEventListener('unhandledrejection', (e) => window.probe.errors.push('unhandled rejection: ' + String(e.reason)));
{
  const error = console.error.bind(console);
  console.error = (...args) => {
    window.probe.errors.push('console: ' + args.map(String).join(' '));
    error(...args);
  };
}

{
  const load = LumovaPlayer.load;
  LumovaPlayer.load = async (...args) => {
    const player = await load(...args);
    const p = window.probe;
    player.addEventListener('line', (e) => p.lines.push([performance.now(), e.detail.stream, e.detail.text]));
    player.addEventListener('flip', () => p.flips.push(performance.now()));
    player.addEventListener('sound-log', (e) => p.sound.push(e.detail.text));
    player.addEventListener('sound-start', (e) => p.started.push(e.detail));
    player.addEventListener('sound-state', (e) => p.soundState.push([performance.now(), e.detail.state, e.detail.reason]));
    player.addEventListener('progress', (e) => {
      const d = e.detail;
      p.progress.push([performance.now(), d.received, d.total, d.startInMs, d.ready]);
    });
    player.addEventListener('start', () => { p.startAt = performance.now(); });
    player.addEventListener('media-wait', (e) => p.mediaWaits.push(e.detail));
    player.addEventListener('music-late', (e) => p.musicLate.push(e.detail));
    // The archive as it arrives: its first byte (was the bar there then?)
    // and the music's last.
    const media = player.media;
    if (media) {
      media.addEventListener('progress', () => {
        if (p.firstMediaByte !== null || media.received === 0) return;
        const bar = document.getElementById('progress');
        const text = document.getElementById('progress-text');
        p.firstMediaByte = {
          at: performance.now(),
          bar: !!bar && bar.getClientRects().length > 0 && getComputedStyle(bar).visibility !== 'hidden',
          text: text ? text.textContent : '',
        };
      });
      media.addEventListener('piece', (e) => {
        const f = e.detail.file;
        if (f.kind === 'music' && f.whole && p.musicWholeAt === null) p.musicWholeAt = performance.now();
      });
    }
    const run = player.run.bind(player);
    player.run = (...a) => {
      p.runs += 1;
      p.lines = [];
      p.flips = [];
      p.sound = [];
      p.started = [];
      p.soundState = [];
      p.startAt = null;
      p.mediaWaits = [];
      p.musicLate = [];
      return run(...a);
    };
    return player;
  };
}
