// The player: runs the demo's WebAssembly build (lumova.js, lumova.wasm) in a
// canvas, with this file as its host: the clock, the waits, the keys and the
// sound. It loads the media archive (lumova.data) and the sound mixer
// (mixer.wasm, played in mixer-worklet.js); it knows nothing of the page's
// controls, which use it through LumovaPlayer.load() and Player.run().
//
// A Player is an EventTarget. Each event's detail:
//   line         {text, stream: 'stdout' | 'stderr'}  the program's output
//   flip         {index, nowUs}  a frame is on the canvas; nowUs is the
//                demo's clock at the flip, index counts from 1
//   sound-log    {text}  a sound request, in the capture tool's timeline form
//   sound-start  {what, seq, lateMs, frame}  a request began in the mix
//   sound-state  {state: 'starting' | 'playing' | 'silent' | 'off', reason}
'use strict';

const LumovaPlayer = (() => {
  const SAMPLE_RATE = 44100;
  // How long the browser may take to start its sound output before the demo
  // is left to play silent.
  const SOUND_START_MS = 1500;

  const AudioContextClass = window.AudioContext || window.webkitAudioContext;

  // What the browser has; the page says what a missing one means.
  function features() {
    return {
      wasm: typeof WebAssembly === 'object' && typeof WebAssembly.instantiate === 'function',
      inflate: typeof DecompressionStream === 'function',
      worklet: !!AudioContextClass && typeof AudioWorkletNode === 'function' &&
        'audioWorklet' in AudioContextClass.prototype,
      secure: !!window.isSecureContext,
    };
  }

  // ---- the media archive: "LUMOVA-DATA 1\n", then per file the name's
  // length, the name, the data's length and the data (lengths 32-bit
  // little-endian), all gzipped ----

  async function fetchBytes(url) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ': ' + response.status);
    return response;
  }

  async function loadArchive(base) {
    const response = await fetchBytes(base + 'lumova.data');
    const stream = response.body.pipeThrough(new DecompressionStream('gzip'));
    const bytes = new Uint8Array(await new Response(stream).arrayBuffer());
    const head = 'LUMOVA-DATA 1\n';
    const text = new TextDecoder();
    if (text.decode(bytes.subarray(0, head.length)) !== head) throw new Error('lumova.data is not a media archive');
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const files = new Map();
    let at = head.length;
    while (at < bytes.length) {
      const nameLength = view.getUint32(at, true);
      const name = text.decode(bytes.subarray(at + 4, at + 4 + nameLength));
      at += 4 + nameLength;
      const size = view.getUint32(at, true);
      files.set(name, bytes.subarray(at + 4, at + 4 + size));
      at += 4 + size;
    }
    return files;
  }

  // The music, decoded by the browser into the device's format: file name
  // -> Int16Array, interleaved stereo.
  async function decodeMusic(files) {
    const music = new Map();
    const OfflineContext = window.OfflineAudioContext || window.webkitOfflineAudioContext;
    for (const [name, data] of files) {
      if (!/\.mp3$/i.test(name)) continue;
      try {
        const decoder = new OfflineContext(2, 1, SAMPLE_RATE);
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
    return music;
  }

  // ---- the sound output: an AudioContext with the mixer in its worklet ----

  // Started inside the click that starts the demo (browsers allow sound
  // only then), and never waited for: requests made before the mixer is
  // there are queued. If the output is not running within SOUND_START_MS,
  // or fails, it is given up and the run goes on silent.
  class Sound {
    constructor(base, mixerModule, emit) {
      this.emit = emit;
      this.state = 'starting';
      emit('sound-state', { state: 'starting', reason: '' });
      this.context = null;
      this.node = null;
      this.queue = [];
      this.seq = 0;
      this.asked = new Map(); // seq -> context time when the demo asked
      this.timer = setTimeout(() => this.giveUp('the browser did not start its sound output within ' +
        (SOUND_START_MS / 1000) + ' s'), SOUND_START_MS);
      try {
        this.context = new AudioContextClass({ sampleRate: SAMPLE_RATE, latencyHint: 'interactive' });
        this.context.onstatechange = () => this.check();
        // Not awaited: some browsers never settle it without an output.
        this.context.resume().catch((e) => this.giveUp('the sound output failed: ' + e));
      } catch (e) {
        this.giveUp('the sound output failed: ' + e);
        return;
      }
      this.context.audioWorklet.addModule(base + 'mixer-worklet.js').then(() => {
        if (this.state === 'silent') return;
        this.node = new AudioWorkletNode(this.context, 'lumova-mixer',
          { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2] });
        this.node.connect(this.context.destination);
        this.node.port.onmessage = (e) => this.started(e.data);
        this.node.port.postMessage({ type: 'module', module: mixerModule });
        for (const message of this.queue) this.node.port.postMessage(message);
        this.queue = [];
        this.check();
      }).catch((e) => this.giveUp('the sound mixer failed: ' + e));
    }

    check() {
      if (this.state === 'starting' && this.node !== null && this.context.state === 'running') {
        clearTimeout(this.timer);
        this.state = 'playing';
        this.emit('sound-state', {
          state: 'playing',
          reason: 'web audio ' + this.context.sampleRate + ' Hz, base latency ' +
            Math.round((this.context.baseLatency || 0) * 1000) + ' ms',
        });
      }
    }

    giveUp(reason) {
      if (this.state === 'silent' || this.state === 'closed') return;
      clearTimeout(this.timer);
      this.state = 'silent';
      this.queue = [];
      if (this.node !== null) this.node.disconnect();
      this.node = null;
      if (this.context !== null) this.context.close().catch(() => {});
      this.emit('sound-state', { state: 'silent', reason: reason });
    }

    started(m) {
      if (m.type !== 'started') return;
      const asked = this.asked.get(m.seq);
      this.asked.delete(m.seq);
      const lateMs = asked === undefined ? null : (m.frame / this.context.sampleRate - asked) * 1000;
      this.emit('sound-start', { what: m.what, seq: m.seq, lateMs: lateMs, frame: m.frame });
    }

    post(message, transfer) {
      if (this.state === 'silent' || this.state === 'closed') return;
      if (this.node === null) this.queue.push(message);
      else this.node.port.postMessage(message, transfer || []);
    }

    // A request whose start in the mix is reported back.
    postStart(message) {
      message.seq = ++this.seq;
      if (this.context !== null) this.asked.set(message.seq, this.context.currentTime);
      this.post(message);
    }

    close() {
      clearTimeout(this.timer);
      this.post({ type: 'halt' });
      if (this.context !== null) this.context.close().catch(() => {});
      this.state = 'closed';
    }
  }

  // ---- the player ----

  class Player extends EventTarget {
    constructor(base, files, music, mixerModule) {
      super();
      this.base = base;
      this.files = files;
      this.music = music;
      this.mixerModule = mixerModule;
      this.demo = null;
    }

    emit(type, detail) {
      this.dispatchEvent(new CustomEvent(type, { detail: detail }));
    }

    get running() {
      return this.demo !== null;
    }

    // A key the demo reads, by its SDL 1.2 number (27 is Escape).
    key(sym, down) {
      if (this.demo !== null) this.demo._websdl_key(sym, down ? 1 : 0);
    }

    // Asks the demo to end, as closing its window does.
    quit() {
      if (this.demo !== null) this.demo._websdl_quit_request();
    }

    // Runs the demo once in the canvas; resolves to its exit status. Call it
    // from a click or a tap, so that the browser lets it start the sound.
    //   clock   'real', or {passMs, flipMs}: the capture tool's virtual
    //           clock, where time moves only as the demo waits (the wait plus
    //           passMs) or flips (flipMs); it plays no sound
    //   sound   false: play silent
    run(canvas, options) {
      if (this.demo !== null) return Promise.reject(new Error('the demo is already running'));
      const opts = options || {};
      const virtual = typeof opts.clock === 'object' && opts.clock !== null;
      let sound = null;
      if (!virtual && opts.sound !== false && this.mixerModule !== null) {
        sound = new Sound(this.base, this.mixerModule, (type, detail) => this.emit(type, detail));
      } else {
        this.emit('sound-state', { state: 'off', reason: virtual ? 'the virtual clock' : 'no sound output' });
      }
      return this.runWith(canvas, virtual ? opts.clock : null, sound).finally(() => {
        if (sound !== null) sound.close();
        this.demo = null;
      });
    }

    async runWith(canvas, virtual, sound) {
      const host = this.host(canvas, virtual, sound);
      const demo = await createLumova({
        host: host,
        noInitialRun: true,
        locateFile: (name) => this.base + name,
        print: (text) => this.emit('line', { text: text, stream: 'stdout' }),
        printErr: (text) => this.emit('line', { text: text, stream: 'stderr' }),
      });
      // The demo reads its media from its working folder.
      demo.FS.mkdir('/media');
      for (const [name, data] of this.files) demo.FS.writeFile('/media/' + name, data);
      demo.FS.chdir('/media');
      if (virtual) demo._websdl_virtual_clock(virtual.passMs || 1, virtual.flipMs || 2);
      this.demo = demo;
      // main as an async call: its waits give the browser the thread, and
      // the promise settles when it returns.
      return demo.ccall('main', 'number', ['number', 'number'], [0, 0], { async: true });
    }

    // The functions the web SDL calls (web/js/library_lumova.js).
    host(canvas, virtual, sound) {
      const player = this;
      let context2d = null;
      let imageData = null;
      let flips = 0;
      let shown = true;
      let drawRequested = false;
      const draw = () => {
        drawRequested = false;
        if (shown || imageData === null) return;
        context2d.putImageData(imageData, 0, 0);
        shown = true;
      };
      let musicIds = 0;
      let chunkIds = 0;

      // A zero-delay hop to the browser and back: setTimeout alone rounds a
      // 1 ms wait up to 4 ms or more.
      const hop = new MessageChannel();
      let wakeNext = null;
      hop.port1.onmessage = () => {
        const f = wakeNext;
        wakeNext = null;
        if (f) f();
      };
      const soon = (f) => {
        wakeNext = f;
        hop.port2.postMessage(0);
      };

      // The demo reads the clock for every pixel of its dissolve, and
      // performance.now() costs about 0.4 us in Chromium, Date.now() a fifth
      // of that. So the wall clock's steps are counted from a point taken on
      // the monotonic clock, which is taken again whenever the wall clock
      // goes back or leaps (over 50 ms between two readings, as after a
      // sleeping tab); the result never goes back, and moves in whole
      // milliseconds, as SDL_GetTicks does.
      let wallBase = Date.now();
      let offset = performance.now() - wallBase;
      let last = 0;
      const now = () => {
        const wall = Date.now();
        if (wall < wallBase || wall - wallBase > 50) offset = performance.now() - wall;
        wallBase = wall;
        const t = wall + offset;
        if (t > last) last = t;
        return last;
      };

      return {
        now: now,

        sleep(ms, wake) {
          // A timer for the long part, then short hops.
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
          imageData = null;
          return true;
        },

        // The flipped frame stays in the web SDL's upload buffer until the
        // next flip. On the real clock it goes to the canvas once per frame
        // of the display, the latest one then: the demo flips up to a few
        // hundred times a second, and the frames between two refreshes of the
        // display would never be seen. The virtual clock draws every flip.
        present(rgba, w, h, nowUs) {
          if (imageData === null || imageData.data.buffer !== rgba.buffer || imageData.width !== w ||
              imageData.data.byteOffset !== rgba.byteOffset) {
            imageData = new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, w * h * 4), w, h);
          }
          shown = false;
          if (virtual) draw();
          else if (!drawRequested) {
            drawRequested = true;
            requestAnimationFrame(draw);
          }
          player.emit('flip', { index: ++flips, nowUs: nowUs });
        },

        // The display goes: its last frame stays on the canvas.
        videoClose() {
          draw();
          imageData = null;
        },

        cursor(visible) {
          canvas.style.cursor = visible ? '' : 'none';
        },

        log(text) {
          player.emit('sound-log', { text: text });
        },

        audioOpen(frequency, channels, chunksize) {
          // The virtual clock plays no sound, but the demo finds a device,
          // as it does under the capture tool.
          if (virtual) return true;
          if (sound === null) return false;
          sound.post({ type: 'reset', frequency: frequency, channels: channels, chunksize: chunksize });
          return true;
        },

        audioClose() {
          if (sound !== null) sound.post({ type: 'halt' });
        },

        musicLoad(path) {
          const name = path.split('/').pop();
          if (virtual) return player.files.has(name) ? ++musicIds : 0;
          const pcm = player.music.get(name);
          if (!pcm || sound === null) return 0;
          const id = ++musicIds;
          sound.post({ type: 'music', id: id, pcm: pcm, channels: 2 });
          return id;
        },

        musicStart(id, loops, fadeMs, volume) {
          if (sound !== null) sound.postStart({ type: 'music-start', id: id, loops: loops, fadeMs: fadeMs, volume: volume });
        },

        musicVolume(volume) {
          if (sound !== null) sound.post({ type: 'music-volume', volume: volume });
        },

        chunkLoad(pcm, volume) {
          const id = ++chunkIds;
          if (sound !== null) sound.post({ type: 'chunk', id: id, pcm: pcm, channels: 2, volume: volume }, [pcm.buffer]);
          return id;
        },

        chunkPlay(id, channel) {
          if (sound !== null) sound.postStart({ type: 'play', id: id, channel: channel });
        },
      };
    }
  }

  // Fetches what a run needs from the folder at base ('' for the page's
  // own): the media, the mixer, the music decoded.
  async function load(base) {
    const at = base || '';
    const f = features();
    const [files, mixerModule] = await Promise.all([
      loadArchive(at),
      f.worklet ? fetchBytes(at + 'mixer.wasm').then((r) => r.arrayBuffer()).then((b) => WebAssembly.compile(b))
        : Promise.resolve(null),
    ]);
    const music = mixerModule !== null ? await decodeMusic(files) : new Map();
    return new Player(at, files, music, mixerModule);
  }

  return { features, load, Player };
})();
