// The page around the demo: it loads the media archive and the sound mixer,
// waits for a click (browsers start sound only after one), runs the demo's
// WebAssembly build with this page as its host (canvas, clock, waits, keys,
// sound) and shows the end.
//
// URL parameters, for tests:
//   clock=virtual   the capture tool's virtual clock: time moves only where the
//                   demo waits (the wait plus pass-ms, default 1) or flips
//                   (flip-ms, default 2); no sound is played
//   at=T1,T2,...    with the virtual clock: keep the frames shown at these
//                   seconds (at fps, default 60), as capture --at does
//   autostart=1     start without waiting for a click
'use strict';

(function () {
  const params = new URLSearchParams(location.search);
  const virtualClock = params.get('clock') === 'virtual';
  const passMs = Number(params.get('pass-ms') || 1);
  const flipMs = Number(params.get('flip-ms') || 2);
  const fps = Number(params.get('fps') || 60);
  const atItems = (params.get('at') || '').split(',').filter((s) => s !== '');

  const canvas = document.getElementById('screen');
  const overlay = document.getElementById('overlay');
  const statusText = document.getElementById('status');
  const startButton = document.getElementById('start');
  const noteText = document.getElementById('note');

  // What a test reads back: the program's output lines, the sound log, the
  // flips, the kept frames, the state, any page error.
  const report = {
    state: 'loading',
    stdout: [],     // [performance.now(), line]
    stderr: [],
    sound: [],      // the web SDL's sound log, in the capture's timeline form
    started: [],    // the mixer's starts: {what, seq, lateMs, frame}
    flips: [],      // performance.now() of each flip
    frames: {},     // at item -> base64 RGBA of the frame shown then
    exitStatus: null,
    errors: [],
    audio: 'none',
  };
  window.lumova = report;
  window.addEventListener('error', (e) => report.errors.push(String(e.message || e)));
  window.addEventListener('unhandledrejection', (e) => report.errors.push(String(e.reason)));

  function show(text, note) {
    statusText.textContent = text;
    if (note) {
      noteText.textContent = note;
      noteText.hidden = false;
    }
  }

  // ---- what the browser has ----

  const hasWasm = typeof WebAssembly === 'object' && typeof WebAssembly.instantiate === 'function';
  const AudioContextClass = window.AudioContext || window.webkitAudioContext;
  const hasWorklet = !!AudioContextClass && typeof AudioWorkletNode === 'function' &&
    'audioWorklet' in AudioContextClass.prototype;
  const hasInflate = typeof DecompressionStream === 'function';

  // ---- the media archive ----

  const files = new Map(); // name -> Uint8Array

  async function loadArchive() {
    const response = await fetch('lumova.data');
    if (!response.ok) throw new Error('lumova.data: ' + response.status);
    const stream = response.body.pipeThrough(new DecompressionStream('gzip'));
    const bytes = new Uint8Array(await new Response(stream).arrayBuffer());
    const head = 'LUMOVA-DATA 1\n';
    const text = new TextDecoder();
    if (text.decode(bytes.subarray(0, head.length)) !== head) throw new Error('lumova.data is not a media archive');
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    let at = head.length;
    while (at < bytes.length) {
      const nameLength = view.getUint32(at, true);
      const name = text.decode(bytes.subarray(at + 4, at + 4 + nameLength));
      at += 4 + nameLength;
      const size = view.getUint32(at, true);
      files.set(name, bytes.subarray(at + 4, at + 4 + size));
      at += 4 + size;
    }
  }

  // Music is decoded here, before the demo starts, into the device's format.
  const music = new Map(); // file name -> Int16Array, interleaved stereo

  async function decodeMusic() {
    if (virtualClock || !hasWorklet) return;
    const OfflineContext = window.OfflineAudioContext || window.webkitOfflineAudioContext;
    for (const [name, data] of files) {
      if (!/\.mp3$/i.test(name)) continue;
      try {
        const decoder = new OfflineContext(2, 1, 44100);
        const buffer = await decoder.decodeAudioData(data.slice().buffer);
        const left = buffer.getChannelData(0);
        const right = buffer.numberOfChannels > 1 ? buffer.getChannelData(1) : left;
        const pcm = new Int16Array(buffer.length * 2);
        for (let i = 0; i < buffer.length; i++) {
          pcm[2 * i] = Math.max(-32768, Math.min(32767, Math.round(left[i] * 32768)));
          pcm[2 * i + 1] = Math.max(-32768, Math.min(32767, Math.round(right[i] * 32768)));
        }
        music.set(name, pcm);
      } catch (e) {
        console.warn('cannot decode ' + name + ': ' + e);
      }
    }
  }

  let mixerModule = null;

  async function loadMixer() {
    if (virtualClock || !hasWorklet) return;
    const response = await fetch('mixer.wasm');
    mixerModule = await WebAssembly.compile(await response.arrayBuffer());
  }

  // ---- sound ----

  let audioContext = null;
  let mixerNode = null;
  let soundSeq = 0;
  const pendingStarts = new Map(); // seq -> context time when the demo asked

  async function startSound() {
    if (virtualClock || !hasWorklet || mixerModule === null) return;
    try {
      audioContext = new AudioContextClass({ sampleRate: 44100, latencyHint: 'interactive' });
      await audioContext.audioWorklet.addModule('mixer-worklet.js');
      mixerNode = new AudioWorkletNode(audioContext, 'lumova-mixer',
        { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2] });
      mixerNode.connect(audioContext.destination);
      mixerNode.port.onmessage = (e) => {
        const m = e.data;
        if (m.type !== 'started') return;
        const asked = pendingStarts.get(m.seq);
        pendingStarts.delete(m.seq);
        const lateMs = asked === undefined ? null : (m.frame / audioContext.sampleRate - asked) * 1000;
        report.started.push({ what: m.what, seq: m.seq, lateMs: lateMs, frame: m.frame });
      };
      mixerNode.port.postMessage({ type: 'module', module: mixerModule });
      await audioContext.resume();
      report.audio = 'web audio ' + audioContext.sampleRate + ' Hz, base latency ' +
        Math.round((audioContext.baseLatency || 0) * 1000) + ' ms';
    } catch (e) {
      console.warn('no sound: ' + e);
      audioContext = null;
      mixerNode = null;
      report.audio = 'failed: ' + e;
    }
  }

  function post(message, transfer) {
    if (mixerNode !== null) mixerNode.port.postMessage(message, transfer || []);
  }

  // A request the mixer will report the start of.
  function postStart(message) {
    message.seq = ++soundSeq;
    pendingStarts.set(message.seq, audioContext.currentTime);
    post(message);
  }

  // ---- the host the web SDL calls (web/js/library_lumova.js) ----

  let context2d = null;
  let imageData = null;
  const waiting = new MessageChannel();
  let wakeNext = null;
  waiting.port1.onmessage = () => {
    const f = wakeNext;
    wakeNext = null;
    if (f) f();
  };
  function soon(f) {
    wakeNext = f;
    waiting.port2.postMessage(0);
  }

  // Frames to keep under the virtual clock: index -> at items.
  const wanted = new Map();
  for (const item of atItems) {
    const us = Math.round(Number(item) * 1e6);
    const index = Math.floor((us * fps) / 1e6);
    if (!wanted.has(index)) wanted.set(index, []);
    wanted.get(index).push(item);
  }

  function keepFrames(beforeUs) {
    // Every wanted frame whose time is before the flip shows the canvas as it
    // is now: the picture of the flip before.
    for (const [index, items] of wanted) {
      if (beforeUs !== null && index * 1e6 >= beforeUs * fps) continue;
      const rgba = context2d.getImageData(0, 0, canvas.width, canvas.height).data;
      let binary = '';
      for (let i = 0; i < rgba.length; i += 0x8000) binary += String.fromCharCode.apply(null, rgba.subarray(i, i + 0x8000));
      const encoded = btoa(binary);
      for (const item of items) report.frames[item] = encoded;
      wanted.delete(index);
    }
  }

  let musicIds = 0;
  let chunkIds = 0;

  const host = {
    now: () => performance.now(),

    sleep(ms, wake) {
      // A timer for the long part, then short hops: setTimeout alone rounds
      // a 1 ms wait up to 4 ms or more.
      const until = performance.now() + ms;
      const step = () => {
        const left = until - performance.now();
        if (left <= 0) wake();
        else if (left > 6) setTimeout(step, left - 4);
        else soon(step);
      };
      soon(step);
    },

    videoOpen(w, h) {
      canvas.width = w;
      canvas.height = h;
      context2d = canvas.getContext('2d', { alpha: false });
      if (!context2d) return false;
      context2d.fillStyle = '#000';
      context2d.fillRect(0, 0, w, h);
      return true;
    },

    present(rgba, w, h, nowUs) {
      if (virtualClock && wanted.size > 0) keepFrames(nowUs);
      if (imageData === null || imageData.data.buffer !== rgba.buffer || imageData.width !== w ||
          imageData.data.byteOffset !== rgba.byteOffset) {
        imageData = new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, w * h * 4), w, h);
      }
      context2d.putImageData(imageData, 0, 0);
      report.flips.push(performance.now());
    },

    cursor(visible) {
      document.body.style.cursor = visible ? '' : 'none';
    },

    log(line) {
      report.sound.push(line);
    },

    audioOpen(frequency, channels, chunksize) {
      // The virtual clock plays no sound, but the demo finds a device, as
      // it does under the capture tool.
      if (virtualClock) return true;
      if (mixerNode === null) return false;
      post({ type: 'reset', frequency: frequency, channels: channels, chunksize: chunksize });
      return true;
    },

    audioClose() {
      post({ type: 'halt' });
    },

    musicLoad(path) {
      const name = path.split('/').pop();
      if (virtualClock) return files.has(name) ? ++musicIds : 0;
      const pcm = music.get(name);
      if (!pcm) return 0;
      const id = ++musicIds;
      post({ type: 'music', id: id, pcm: pcm, channels: 2 });
      return id;
    },

    musicStart(id, loops, fadeMs, volume) {
      if (mixerNode === null) return;
      postStart({ type: 'music-start', id: id, loops: loops, fadeMs: fadeMs, volume: volume });
    },

    musicVolume(volume) {
      post({ type: 'music-volume', volume: volume });
    },

    musicHalt() {
      post({ type: 'music-halt' });
    },

    chunkLoad(pcm, volume) {
      const id = ++chunkIds;
      post({ type: 'chunk', id: id, pcm: pcm, channels: 2, volume: volume }, [pcm.buffer]);
      return id;
    },

    chunkPlay(id, channel) {
      if (mixerNode === null) return;
      postStart({ type: 'play', id: id, channel: channel });
    },
  };

  // ---- keys ----

  let demo = null;

  function key(event, down) {
    if (event.key === 'Escape' && demo !== null) {
      demo._websdl_key(27, down ? 1 : 0);
      event.preventDefault();
    }
  }
  window.addEventListener('keydown', (e) => key(e, true));
  window.addEventListener('keyup', (e) => key(e, false));
  window.addEventListener('pagehide', () => {
    if (demo !== null) demo._websdl_quit_request();
  });
  canvas.addEventListener('dblclick', () => {
    const stage = document.getElementById('stage');
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
  });

  // ---- the run ----

  function finished(status) {
    if (virtualClock && wanted.size > 0 && context2d !== null) keepFrames(null);
    report.exitStatus = status;
    report.state = 'ended';
    document.body.style.cursor = '';
    if (mixerNode !== null) post({ type: 'halt' });
    demo = null;
    show(status === 0 ? 'The end.' : 'The demo stopped (status ' + status + ').');
    startButton.textContent = '↻ Play again';
    overlay.classList.add('ended');
    startButton.disabled = false;
    overlay.hidden = false;
    startButton.focus();
  }

  async function run() {
    startButton.disabled = true;
    overlay.hidden = true;
    report.state = 'starting';
    if (audioContext === null) await startSound();
    else await audioContext.resume();
    report.stdout = [];
    report.sound = [];
    report.started = [];
    report.flips = [];
    imageData = null;
    context2d = null;

    demo = await createLumova({
      host: host,
      noInitialRun: true,
      print: (line) => {
        report.stdout.push([performance.now(), line]);
        console.log(line);
      },
      printErr: (line) => {
        report.stderr.push(line);
        console.warn(line);
      },
    });
    // The demo reads its media from its working folder.
    demo.FS.mkdir('/media');
    for (const [name, data] of files) demo.FS.writeFile('/media/' + name, data);
    demo.FS.chdir('/media');
    if (virtualClock) demo._websdl_virtual_clock(passMs, flipMs);
    report.state = 'playing';
    // main as an async call: its waits give the browser the thread, and the
    // promise settles when it returns.
    const status = await demo.ccall('main', 'number', ['number', 'number'], [0, 0], { async: true });
    finished(status);
  }

  startButton.addEventListener('click', (e) => {
    e.stopPropagation();
    run().catch((err) => {
      report.errors.push(String(err));
      show('The demo could not start: ' + err);
      overlay.hidden = false;
    });
  });
  overlay.addEventListener('click', () => {
    if (!startButton.disabled) startButton.click();
  });

  async function boot() {
    if (!hasWasm) {
      show('This browser cannot run the demo: it has no WebAssembly.');
      report.state = 'unsupported';
      return;
    }
    if (!hasInflate) {
      show('This browser cannot unpack the demo\'s pictures (no DecompressionStream). ' +
           'A current Chrome, Firefox or Safari can.');
      report.state = 'unsupported';
      return;
    }
    await Promise.all([loadArchive(), loadMixer()]);
    await decodeMusic();
    let note = '';
    if (!virtualClock && !hasWorklet) {
      note = 'This browser has no Web Audio worklets' +
        (window.isSecureContext ? '' : ' on a page that is not served over https or from localhost') +
        ': the demo plays without sound.';
    }
    report.state = 'ready';
    show('Click to play.', note);
    startButton.disabled = false;
    startButton.focus();
    if (params.get('autostart') === '1') startButton.click();
  }

  boot().catch((err) => {
    report.errors.push(String(err));
    report.state = 'failed';
    show('The demo could not load: ' + err);
  });
})();
