// The page's controls around the player (lumova-player.js): what the page
// says before, during and after a run, the download's progress, the Play
// button (at any time: a tap before enough has arrived starts the run when
// it has), a click or tap to start, Escape or the stop control to stop,
// double-click for full screen; the screen kept awake during a run, a run
// stopped when its tab is hidden or left, and the offline copy
// (service-worker.js).
'use strict';

(() => {
  const ESCAPE = 27; // SDL 1.2's number for the Escape key

  const canvas = document.getElementById('screen');
  const overlay = document.getElementById('overlay');
  const statusText = document.getElementById('status');
  const startButton = document.getElementById('start');
  const noteText = document.getElementById('note');
  const soundLine = document.getElementById('sound-line');
  const stopButton = document.getElementById('stop');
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
  let runs = 0;
  let current = 0; // the number of the run in progress, 0 when none is
  let quitOnStart = false; // stopped before the demo had started
  let lastProgress = null;

  // ---- the download ----

  const mb = (bytes) => (bytes / 1e6).toFixed(1);
  const allIn = (p) => p.total > 0 && p.received >= p.total && p.ready;

  // The bar and its figures, "1.2 of 3.4 MB"; after a tap, how long until
  // the run starts.
  function onProgress(e) {
    const p = e.detail;
    const first = lastProgress === null || !allIn(lastProgress);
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
    // Once all of it is in, the bar has said what it had to, and the site
    // can be kept for a visit without a network.
    loading.hidden = allIn(p);
    if (first && allIn(p)) setTimeout(keepOffline, OFFLINE_AFTER_MS);
  }

  // ---- a run ----

  function runEnded() {
    current = 0;
    stopButton.hidden = true;
    letSleep();
    if (offlineWanted) keepOffline();
  }

  function finished(status) {
    runEnded();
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
    quitOnStart = false;
    silentReason = '';
    runs += 1;
    current = runs;
    keepAwake(current);
    // Until enough has arrived the page stays, with its bar; the player
    // starts the run then ('start').
    if (lastProgress === null || !lastProgress.ready) {
      document.body.dataset.state = 'waiting';
      show('It starts as soon as enough of it has arrived.');
      if (lastProgress !== null) onProgress({ detail: lastProgress });
    }
    // Called within the click or tap: the browser allows sound only then.
    player.run(canvas).then(finished, (err) => {
      runEnded();
      document.body.dataset.state = 'failed';
      show('The demo could not start: ' + err);
      overlay.hidden = false;
    });
  }

  function onStart() {
    overlay.hidden = true;
    document.body.dataset.state = 'playing';
    stopButton.hidden = document.documentElement.dataset.input !== 'touch';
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

  // Ends the run as Escape does; its end then says "Stopped.". Asked
  // before the demo has started, it ends it at its first frame.
  function stop() {
    if (current === 0) return;
    if (document.body.dataset.state === 'waiting') {
      // Not started yet: it does not start.
      player.quit();
      return;
    }
    stopAsked = true;
    if (player.running) player.quit();
    else quitOnStart = true;
  }

  function onFlip() {
    if (!quitOnStart) return;
    quitOnStart = false;
    player.quit();
  }

  // ---- the screen kept awake during a run, where the browser can ----

  let wakeLock = null;

  function keepAwake(run) {
    if (!navigator.wakeLock) return;
    navigator.wakeLock.request('screen').then((lock) => {
      // A run that ended before the lock came lets it go at once.
      if (run === current && wakeLock === null) wakeLock = lock;
      else lock.release().catch(() => {});
    }, () => {});
  }

  function letSleep() {
    if (wakeLock !== null) wakeLock.release().catch(() => {});
    wakeLock = null;
  }

  // ---- input ----

  // The hints and the stop control follow the input in use: touch, or a
  // keyboard and mouse. Until there is any, the screen's pointer decides.
  function setInput(kind) {
    document.documentElement.dataset.input = kind;
    if (kind === 'touch' && document.body.dataset.state === 'playing') stopButton.hidden = false;
  }
  const coarse = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
  setInput(coarse ? 'touch' : 'keys');
  window.addEventListener('pointerdown', (e) => setInput(e.pointerType === 'mouse' ? 'keys' : 'touch'), true);

  function key(event, down) {
    if (event.key !== 'Escape' || player === null || !player.running) return;
    if (document.body.dataset.state === 'waiting') {
      if (down) stop();
      event.preventDefault();
      return;
    }
    if (down) stopAsked = true;
    player.key(ESCAPE, down);
    event.preventDefault();
  }
  window.addEventListener('keydown', (e) => key(e, true));
  window.addEventListener('keyup', (e) => key(e, false));
  stopButton.addEventListener('click', (e) => {
    e.stopPropagation();
    stop();
  });
  // A run no one sees is stopped: in a hidden tab a real-time demo only
  // stutters. Left for another page, it is stopped too, so that Back shows
  // "Stopped." and not an end it never reached.
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) stop();
  });
  window.addEventListener('pagehide', stop);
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

  // ---- the offline copy ----

  // Once all of the demo's files are here, the service worker keeps them
  // all, so that a later visit plays with no network. Browsers have service
  // workers only over https and from localhost. Making the copy reads and
  // writes every file, so it waits a moment after the last byte, and for
  // the end of a run started before then: the start of a run keeps its
  // pace, and a slow network carries the demo's bytes once.
  const OFFLINE_AFTER_MS = 2000;
  let offlineWanted = false;

  function keepOffline() {
    offlineWanted = current !== 0;
    if (offlineWanted || !navigator.serviceWorker) return;
    navigator.serviceWorker.register('service-worker.js')
      .catch((err) => console.warn('no offline copy: ' + err));
  }

  // The manifest, which lets the page be added to a home screen as an app.
  // It is linked here, not in the page, since a page opened as a file must
  // not ask for it: its browser refuses and says so in the console.
  function linkManifest() {
    const link = document.createElement('link');
    link.rel = 'manifest';
    link.href = 'manifest.webmanifest';
    document.head.appendChild(link);
  }

  // ---- start-up ----

  async function boot() {
    const has = LumovaPlayer.features();
    if (location.protocol === 'file:') {
      refuse('This page cannot run from a file: its folder must be served. Run ./web.sh in the project, ' +
             'or serve this folder with any static web server (python3 -m http.server), and open that address.');
      return;
    }
    linkManifest();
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
    player.addEventListener('flip', onFlip);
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
