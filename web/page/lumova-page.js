// The page's controls around the player (lumova-player.js): what the page
// says before, during and after a run, the download's progress, the Play
// button (at any time: a tap before enough has arrived starts the run when
// it has), a click or tap to start, Escape to stop, double-click for full
// screen.
'use strict';

(() => {
  const ESCAPE = 27; // SDL 1.2's number for the Escape key

  const canvas = document.getElementById('screen');
  const overlay = document.getElementById('overlay');
  const statusText = document.getElementById('status');
  const startButton = document.getElementById('start');
  const noteText = document.getElementById('note');
  const soundLine = document.getElementById('sound-line');
  const loading = document.getElementById('loading');
  const progressBar = document.getElementById('progress');
  const progressText = document.getElementById('progress-text');

  function show(text, note) {
    statusText.textContent = text;
    noteText.textContent = note || '';
    noteText.hidden = !note;
  }

  function refuse(text) {
    show(text);
    startButton.hidden = true;
    loading.hidden = true;
    document.body.dataset.state = 'unsupported';
  }

  let player = null;
  let stopAsked = false;
  let silentReason = '';
  let soundLineTimer = 0;
  let lastProgress = null;

  // ---- the download ----

  const mb = (bytes) => (bytes / 1e6).toFixed(1);

  // The bar and its figures, "1.2 of 3.4 MB"; after a tap, how long until
  // the run starts.
  function onProgress(e) {
    const p = e.detail;
    lastProgress = p;
    const state = document.body.dataset.state;
    if (state === 'loading' && p.ready) {
      document.body.dataset.state = 'ready';
    }
    if (p.total > 0) {
      progressBar.max = p.total;
      progressBar.value = p.received;
    }
    let text = p.total > 0 ? mb(p.received) + ' of ' + mb(p.total) + ' MB'
      : p.received > 0 ? mb(p.received) + ' MB' : 'Loading the demo…';
    if (document.body.dataset.state === 'waiting') {
      text += p.startInMs === null ? ', starting when enough has arrived'
        : p.startInMs > 0 ? ', starting in about ' + Math.max(1, Math.round(p.startInMs / 1000)) + ' s'
          : ', starting';
    }
    progressText.textContent = text;
    progressBar.setAttribute('aria-valuetext', text);
    // Once all of it is in, the bar has said what it had to.
    loading.hidden = p.total > 0 && p.received >= p.total && p.ready;
  }

  // ---- a run ----

  function finished(status) {
    if (status === null) {
      // Called off before it started.
      document.body.dataset.state = lastProgress !== null && lastProgress.ready ? 'ready' : 'loading';
      show('Click or tap to play.');
      startButton.disabled = false;
      return;
    }
    canvas.style.cursor = '';
    soundLine.hidden = true;
    let text;
    if (status !== 0) text = 'The demo stopped (status ' + status + ').';
    else text = stopAsked ? 'Stopped.' : 'The end.';
    show(text, silentReason ? 'It played without sound: ' + silentReason + '.' : '');
    document.body.dataset.state = 'ended';
    startButton.textContent = '↻ Play again';
    overlay.classList.add('ended');
    startButton.disabled = false;
    overlay.hidden = false;
    startButton.focus();
  }

  function play() {
    if (player === null || player.running || startButton.disabled) return;
    startButton.disabled = true;
    stopAsked = false;
    silentReason = '';
    // Until enough has arrived the page stays, with its bar; the player
    // starts the run then ('start').
    const waiting = lastProgress === null || !lastProgress.ready;
    if (waiting) {
      document.body.dataset.state = 'waiting';
      show('It starts as soon as enough of it has arrived.');
      if (lastProgress !== null) onProgress({ detail: lastProgress });
    }
    // Called within the click or tap: the browser allows sound only then.
    player.run(canvas).then(finished, (err) => {
      document.body.dataset.state = 'failed';
      show('The demo could not start: ' + err);
      overlay.hidden = false;
    });
  }

  function onStart() {
    overlay.hidden = true;
    document.body.dataset.state = 'playing';
  }

  function onSoundState(e) {
    const { state, reason } = e.detail;
    if (state !== 'silent') return;
    // One line, over the bottom of the picture, for a few seconds.
    silentReason = reason;
    soundLine.textContent = 'No sound: ' + reason + '. The demo plays on silent.';
    soundLine.hidden = false;
    clearTimeout(soundLineTimer);
    soundLineTimer = setTimeout(() => { soundLine.hidden = true; }, 6000);
  }

  // ---- input ----

  function key(event, down) {
    if (event.key !== 'Escape' || player === null || !player.running) return;
    if (document.body.dataset.state === 'waiting') {
      // Not started yet: it does not start.
      if (down) player.quit();
      event.preventDefault();
      return;
    }
    if (down) stopAsked = true;
    player.key(ESCAPE, down);
    event.preventDefault();
  }
  window.addEventListener('keydown', (e) => key(e, true));
  window.addEventListener('keyup', (e) => key(e, false));
  window.addEventListener('pagehide', () => {
    if (player !== null && player.running) player.quit();
  });
  startButton.addEventListener('click', (e) => {
    e.stopPropagation();
    play();
  });
  overlay.addEventListener('click', (e) => {
    if (!e.target.closest('a')) play();
  });
  canvas.addEventListener('dblclick', () => {
    const stage = document.getElementById('stage');
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
  });

  // ---- start-up ----

  async function boot() {
    const has = LumovaPlayer.features();
    if (location.protocol === 'file:') {
      refuse('This page cannot run from a file: its folder must be served. Run ./web.sh in the project, ' +
             'or serve this folder with any static web server (python3 -m http.server), and open that address.');
      return;
    }
    if (!has.wasm) {
      refuse('This browser cannot run the demo: it has no WebAssembly.');
      return;
    }
    if (!has.inflate) {
      refuse('This browser cannot unpack the demo\'s pictures (it has no DecompressionStream). ' +
             'A current Chrome, Firefox or Safari can.');
      return;
    }
    player = await LumovaPlayer.load('');
    player.addEventListener('progress', onProgress);
    player.addEventListener('start', onStart);
    player.addEventListener('error', (e) => {
      if (player.running) return;
      document.body.dataset.state = 'failed';
      loading.hidden = true;
      startButton.disabled = true;
      show('The demo could not load: ' + e.detail.error);
    });
    player.addEventListener('line', (e) => {
      if (e.detail.stream === 'stdout') console.log(e.detail.text);
      else console.warn(e.detail.text);
    });
    player.addEventListener('sound-state', onSoundState);
    let note = '';
    if (!has.worklet) {
      note = 'This browser has no Web Audio worklets' +
        (has.secure ? '' : ' on a page that is not served over https or from localhost') +
        ': the demo plays without sound.';
    }
    // Play from the start: a tap before enough has arrived starts the run
    // when it has.
    if (!document.body.dataset.state) document.body.dataset.state = 'loading';
    show('Click or tap to play.', note);
    startButton.disabled = false;
    startButton.focus();
  }

  boot().catch((err) => {
    document.body.dataset.state = 'failed';
    show('The demo could not load: ' + err);
  });
})();
