// The player: runs the demo's WebAssembly build (lumova.js, lumova.wasm) in a
// canvas, with this file as its host: the clock, the waits, the keys, the
// sound and the media. It starts fetching as soon as it is loaded: the media
// archive (lumova.data, taken apart in the worker lumova-unpack.js), the
// demo's code (lumova.js, which it adds to the page, and lumova.wasm) and
// the sound mixer (mixer.wasm, played in mixer-worklet.js). It knows nothing
// of the page's controls, which use it through LumovaPlayer.load() and
// Player.run(). Whatever takes long runs off the page's main thread, or in
// steps short enough that taps and paints are never held up.
//
// The archive comes as pieces in the order the demo first needs them, each
// with that moment (web/prepare/prepare.h), and the music in pieces of about
// a second, decoded while the rest arrives. A run starts once every piece
// is expected in time at the rate the bytes are coming; what arrives after
// the start goes straight into the running demo.
//
// A Player is an EventTarget. Each event's detail:
//   progress     {received, total, startInMs, ready}  bytes of the demo in
//                and in all; how long until a run could start (0: now,
//                null: not yet known); ready: a run starts at once
//   start        {}  a run asked for begins (its wait is over)
//   line         {text, stream: 'stdout' | 'stderr'}  the program's output
//   flip         {index, nowUs}  a frame is on the canvas; nowUs is the
//                demo's clock at the flip, index counts from 1
//   sound-log    {text}  a sound request, in the capture tool's timeline form
//   sound-start  {what, seq, lateMs, frame}  a request began in the mix
//   sound-state  {state: 'starting' | 'playing' | 'silent' | 'off', reason}
//   media-wait   {atMs, waitedMs}  the demo waited for media it needed
//   music-late   {atMs}  the music played on before its sound had come
//   error        {error}  the demo cannot be loaded
'use strict';

const LumovaPlayer = (() => {
  const SAMPLE_RATE = 44100;
  // How long the browser may take to start its sound output before the demo
  // is left to play silent.
  const SOUND_START_MS = 1500;
  // What the demo needs within this many milliseconds must be in; it waits
  // for it otherwise.
  const AHEAD_MS = 100;
  // A run starts when each piece is expected this long before the demo
  // needs it, at this share of the rate the bytes have come at over the last
  // RATE_WINDOW_MS (long enough that a busy page, which reads late and then
  // all at once, does not look like a slow network), measured over
  // RATE_MIN_MS at least, from RATE_SETTLE_MS after the first bytes were
  // read.
  const MARGIN_MS = 750;
  const RATE_SHARE = 0.85;
  const RATE_WINDOW_MS = 6000;
  const RATE_MIN_MS = 500;
  const RATE_SETTLE_MS = 300;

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

  // What the page's head began to fetch when it opened (index.html), taken
  // up once; anything else is fetched now.
  function early(url) {
    const started = window.lumovaEarly;
    if (!started || !(url in started)) return null;
    const promise = started[url];
    delete started[url];
    return promise;
  }

  async function fetchOk(url) {
    const response = await (early(url) || fetch(url));
    if (!response.ok) throw new Error(url + ': ' + response.status);
    return response;
  }

  // The bytes of each file the player fetches, written in by the site's
  // last build step (web/deliver/finish_site.py): a file sent compressed
  // has only its compressed length in the response.
  const SIZES = {};

  // A file's length on the wire, and how many of its bytes on the wire each
  // byte read stands for (below 1 when it is sent compressed); a length of 0
  // when not known.
  function lengthOf(headers, url) {
    const n = Number(headers.get('Content-Length'));
    if (!(n > 0)) return { total: 0, scale: 1 };
    if (!headers.get('Content-Encoding')) return { total: n, scale: 1 };
    const size = SIZES[new URL(url, location.href).pathname.split('/').pop()];
    return size > 0 ? { total: n, scale: n / size } : { total: 0, scale: 1 };
  }

  // ---- what arrives: every byte of the demo's, over the one link ----

  // The bytes of all of the demo's fetches, as they come: the rate the link
  // gives them, which is what the rest will come at.
  class Link {
    constructor() {
      this.received = 0;
      this.arrivals = []; // [performance.now(), bytes received]
      this.counted = new Set(); // the addresses whose bytes come through got()
      // The page's other responses (the page, its scripts) share the link
      // too: their bytes, once each is in, over the time it took, from the
      // browser's timing of it ([from, to, bytes]).
      this.others = [];
      try {
        const seen = (entries) => {
          for (const e of entries) {
            if (this.counted.has(e.name) || !(e.transferSize > 0)) continue;
            this.others.push([e.responseStart || e.startTime, e.responseEnd, e.transferSize]);
          }
        };
        seen(performance.getEntriesByType('navigation'));
        new PerformanceObserver((list) => seen(list.getEntries())).observe({ type: 'resource', buffered: true });
      } catch (e) {
        // Without the browser's timing, the rate is only a little lower.
      }
    }

    count(url) {
      this.counted.add(new URL(url, location.href).href);
    }

    got(bytes) {
      this.received += bytes;
      this.arrivals.push([performance.now(), this.received]);
    }

    // Bytes a millisecond over the last RATE_WINDOW_MS, or 0 while too few
    // have come to tell. The first RATE_SETTLE_MS of reading are left out:
    // what came before the page read it arrives in a burst.
    rate(now) {
      const a = this.arrivals;
      if (a.length === 0) return 0;
      const from = Math.max(a[0][0] + RATE_SETTLE_MS, now - RATE_WINDOW_MS);
      if (now - from < RATE_MIN_MS) return 0;
      let i = a.length - 1;
      while (i > 0 && a[i - 1][0] >= from) i--;
      const before = i > 0 ? a[i - 1][1] : 0;
      let others = 0;
      for (const [start, end, bytes] of this.others) {
        const within = Math.min(end, now) - Math.max(start, from);
        if (within > 0) others += bytes * within / Math.max(1, end - start);
      }
      return (this.received - before + others) / (now - from);
    }
  }

  // ---- the media archive, as it arrives ----

  class Media extends EventTarget {
    // The archive at url, fetched and unpacked by the worker script at
    // unpacker.
    constructor(url, unpacker, link) {
      super();
      this.url = url;
      this.link = link;
      link.count(url);
      this.total = 0;          // the archive's length, once known
      this.received = 0;
      this.decoding = null;    // how the music is decoded as it comes
      this.musicFrames = 0;
      this.pieces = null;      // in the archive's order
      this.files = new Map();  // name -> {name, kind, length, data, head, need, pieces, whole, contiguous}
      this.done = false;
      this.failed = null;
      const failed = (e) => {
        if (this.failed !== null) return;
        this.failed = e;
        this.worker.terminate();
        this.dispatchEvent(new CustomEvent('error', { detail: { error: e } }));
      };
      this.conversions = new Map(); // id -> resolve
      this.conversionIds = 0;
      // The fetching and unpacking, in a worker of its own, which the
      // page's head may have started already: what it said until now is
      // heard first.
      const started = early(unpacker);
      const heard = (m) => {
        if (this.failed !== null) return;
        if (m.type === 'response') this.total = lengthOf(new Headers(m.headers), url).total;
        else if (m.type === 'bytes') this.got(m.count);
        else if (m.type === 'index') this.readIndex(m.index);
        else if (m.type === 'piece') this.unpack(this.pieces[m.number], new Uint8Array(m.data));
        else if (m.type === 'pcm') this.converted(m.id, m.pcm);
        else if (m.type === 'done') this.finished();
        else if (m.type === 'error') failed(new Error(m.message));
      };
      const broke = (message) => failed(new Error('the unpacking of ' + url + ' failed' + (message ? ': ' + message : '')));
      this.worker = started !== null ? started.worker : new Worker(unpacker);
      this.worker.onmessage = (e) => heard(e.data);
      this.worker.onerror = (e) => {
        e.preventDefault();
        broke(e.message);
      };
      if (started !== null) {
        for (const m of started.messages) heard(m);
        if (started.error !== null) broke(started.error);
      } else {
        this.worker.postMessage({ type: 'fetch', url: new URL(url, location.href).href, name: url });
      }
    }

    got(count) {
      this.received += count;
      this.link.got(count);
      this.dispatchEvent(new Event('progress'));
    }

    finished() {
      this.done = true;
      this.dispatchEvent(new Event('progress'));
    }

    // The index, read by the worker: the files laid out, with their heads.
    readIndex(index) {
      this.decoding = index.decoding;
      this.musicFrames = index.musicFrames;
      this.pieces = index.pieces;
      for (const piece of this.pieces) {
        piece.ready = false;
        let file = this.files.get(piece.name);
        if (!file) {
          file = { name: piece.name, kind: piece.kind, length: piece.fileLength, data: new Uint8Array(piece.fileLength),
                   head: 0, need: piece.need, pieces: [], whole: false, contiguous: 0 };
          this.files.set(piece.name, file);
        }
        if (piece.head.length > 0) {
          file.data.set(piece.head, 0);
          file.head = piece.head.length;
        }
        file.need = Math.min(file.need, piece.need);
        file.pieces.push(piece);
      }
      for (const file of this.files.values()) {
        file.pieces.sort((a, b) => a.at - b.at);
        file.contiguous = file.pieces.length > 0 ? file.pieces[0].at : file.length;
        file.whole = file.pieces.length === 0;
      }
      this.total = index.end;
      this.dispatchEvent(new Event('progress'));
    }

    unpack(piece, data) {
      const file = this.files.get(piece.name);
      file.data.set(data, piece.at);
      piece.ready = true;
      while (true) {
        const after = file.pieces.find((p) => p.at === file.contiguous);
        if (!after || !after.ready) break;
        file.contiguous = after.at + after.length;
      }
      file.whole = file.pieces.every((p) => p.ready);
      if (file.whole) file.contiguous = file.length;
      this.dispatchEvent(new CustomEvent('piece', { detail: { piece: piece, file: file } }));
    }

    // Decoded sound (a Float32Array a channel; right null for mono) as
    // 16-bit stereo, made by the worker; resolves to an Int16Array.
    toPcm(left, right) {
      const id = ++this.conversionIds;
      const buffers = right === null ? [left.buffer] : [left.buffer, right.buffer];
      return new Promise((resolve) => {
        this.conversions.set(id, resolve);
        this.worker.postMessage({ type: 'pcm', id: id, left: left, right: right }, buffers);
      });
    }

    converted(id, pcm) {
      const resolve = this.conversions.get(id);
      this.conversions.delete(id);
      if (resolve) resolve(new Int16Array(pcm));
    }

    // Milliseconds until a run started then has every piece in before it is
    // needed (0: now); Infinity while the rate is not known. `ahead` bytes
    // of other fetches come first.
    startIn(now, ahead) {
      if (this.failed) return Infinity;
      if (this.pieces === null) return this.done ? 0 : Infinity;
      const rate = this.link.rate(now) * RATE_SHARE;
      let wait = 0;
      for (const p of this.pieces) {
        if (p.ready) continue;
        const left = p.end - this.received;
        const comes = left <= 0 ? 0 : rate > 0 ? (left + ahead) / rate : Infinity;
        wait = Math.max(wait, comes - (p.need - MARGIN_MS));
      }
      return wait;
    }
  }

  // ---- the music, decoded while it arrives ----

  // The browser decodes the music's bytes from its start each time (a part
  // from its middle would not decode to the same sound): first once the
  // archive's first bytes are in, then whenever they have grown by its
  // growth, and once all are in. Each decoding adds the sound beyond the
  // last, as 16-bit stereo; 'pcm' events carry it: {from, pcm, complete}.
  // Past the first, decoding waits for the first run with sound (want()):
  // each decoding ends in a long step on the main thread, where the browser
  // makes the decoded sound, and a page that is only opened, or still read,
  // is spared them; on a slow network the tap comes long before the music.
  // The first is there so that a run can start at once.
  class Music extends EventTarget {
    constructor(media, file) {
      super();
      this.media = media;
      this.file = file;
      this.frames = 0;        // decoded
      this.bytes = 0;         // decoded from
      this.complete = false;
      this.busy = false;
      this.pcm = new Int16Array(Math.max(media.musicFrames, 1) * 2);
      this.failed = false;
      this.wanted = false;
    }

    // From now on the music is decoded as it comes.
    want() {
      this.wanted = true;
      this.check();
    }

    // The length the mixer makes room for.
    get length() {
      return Math.max(this.media.musicFrames, this.frames);
    }

    check() {
      if (this.busy || this.complete || this.failed) return;
      // Before a run wants it, only the first decoding: a run can start at
      // once.
      if (!this.wanted && this.bytes > 0) return;
      const d = this.media.decoding;
      const file = this.file;
      const have = file.whole ? file.length : file.contiguous;
      const due = Math.max(this.bytes + d.firstBytes, this.bytes * d.growthPercent / 100);
      if (have <= this.bytes || (have < due && !file.whole)) return;
      // Up to the end of the first piece at or past the growth's mark, not
      // all that is in: when much is in at once (the music kept from the
      // page's opening to a tap), a decoding of all of it could take longer
      // than the sound decoded so far lasts.
      let upTo = have;
      for (const p of file.pieces) {
        const end = p.at + p.length;
        if (end >= due && end <= have) {
          upTo = end;
          break;
        }
      }
      this.decode(upTo);
    }

    async decode(bytes) {
      this.busy = true;
      try {
        const OfflineContext = window.OfflineAudioContext || window.webkitOfflineAudioContext;
        const decoder = new OfflineContext(2, 1, SAMPLE_RATE);
        const buffer = await decoder.decodeAudioData(this.file.data.slice(0, bytes).buffer);
        const complete = bytes >= this.file.length;
        const from = this.frames;
        const to = buffer.length;
        if (to * 2 > this.pcm.length) {
          const grown = new Int16Array(to * 2);
          grown.set(this.pcm);
          this.pcm = grown;
        }
        // Only the sound beyond the last decoding is new; it becomes 16-bit
        // in the worker, off the main thread. The event carries that copy
        // (its one listener, the running demo's, hands it on to the mixer).
        let pcm = new Int16Array(0);
        if (to > from) {
          const left = buffer.getChannelData(0).slice(from, to);
          const right = buffer.numberOfChannels > 1 ? buffer.getChannelData(1).slice(from, to) : null;
          pcm = await this.media.toPcm(left, right);
          this.pcm.set(pcm, 2 * from);
        }
        this.frames = Math.max(from, to);
        this.bytes = bytes;
        this.complete = complete;
        this.dispatchEvent(new CustomEvent('pcm', { detail: { from: from, pcm: pcm, complete: complete } }));
      } catch (e) {
        // A part that does not decode: the music is decoded once it is whole.
        if (this.file.whole) {
          this.failed = true;
          console.warn('cannot decode ' + this.file.name + ': ' + e);
          this.dispatchEvent(new Event('failed'));
        } else {
          this.bytes = this.file.length - 1;
        }
      } finally {
        this.busy = false;
      }
      this.check();
    }
  }

  // The demo's code and the mixer: fetched (counting the bytes) and
  // compiled while the rest arrives.
  class Code {
    constructor(url, link, onBytes) {
      link.count(url);
      this.total = 0;
      this.received = 0;
      this.module = (async () => {
        const response = await fetchOk(url);
        const length = lengthOf(response.headers, url);
        this.total = length.total;
        const reader = response.body.getReader();
        const parts = [];
        for (;;) {
          const { done, value } = await reader.read();
          if (done) break;
          parts.push(value);
          // Counted as the bytes on the wire, which the bar and the rate
          // are about.
          this.received += value.length * length.scale;
          link.got(value.length * length.scale);
          onBytes();
        }
        return WebAssembly.compile(await new Blob(parts).arrayBuffer());
      })();
      this.compiled = null;
      this.module.then((m) => { this.compiled = m; onBytes(); }, () => {});
    }
  }

  // The demo's JavaScript half, which makes its module (createLumova): a
  // script of the page, added beside the rest.
  function addScript(url) {
    const started = early(url);
    if (started !== null) return started;
    return new Promise((resolve, reject) => {
      if (typeof createLumova === 'function') {
        resolve();
        return;
      }
      const script = document.createElement('script');
      script.src = url;
      script.async = true;
      script.onload = () => resolve();
      script.onerror = () => reject(new Error(url + ' did not load'));
      document.head.appendChild(script);
    });
  }

  // ---- the sound output: an AudioContext with the mixer in its worklet ----

  // Made inside the click that starts the demo (browsers allow sound only
  // then), and never waited for: requests made before the mixer is there
  // are queued. If the output is not running within SOUND_START_MS of the
  // run's start, or fails, it is given up and the run goes on silent.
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
      this.timer = 0;
      try {
        this.context = new AudioContextClass({ sampleRate: SAMPLE_RATE, latencyHint: 'interactive' });
        this.context.onstatechange = () => this.check();
        // Not awaited: some browsers never settle it without an output.
        this.context.resume().catch((e) => this.giveUp('the sound output failed: ' + e));
      } catch (e) {
        this.giveUp('the sound output failed: ' + e);
        return;
      }
      Promise.all([this.context.audioWorklet.addModule(base + 'mixer-worklet.js'), mixerModule]).then(([, module]) => {
        if (this.state === 'silent' || this.state === 'closed') return;
        this.node = new AudioWorkletNode(this.context, 'lumova-mixer',
          { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2] });
        this.node.connect(this.context.destination);
        this.node.port.onmessage = (e) => this.heard(e.data);
        this.node.port.postMessage({ type: 'module', module: module });
        for (const [message, transfer] of this.queue) this.node.port.postMessage(message, transfer);
        this.queue = [];
        this.check();
      }).catch((e) => this.giveUp('the sound mixer failed: ' + e));
    }

    // The run begins: the output has SOUND_START_MS from now.
    begin() {
      if (this.state !== 'starting') return;
      this.timer = setTimeout(() => this.giveUp('the browser did not start its sound output within ' +
        (SOUND_START_MS / 1000) + ' s'), SOUND_START_MS);
      this.check();
    }

    check() {
      if (this.state === 'starting' && this.node !== null && this.context.state === 'running' && this.timer !== 0) {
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

    heard(m) {
      if (m.type === 'music-late') {
        this.emit('music-late', { atMs: m.frame / SAMPLE_RATE * 1000 });
        return;
      }
      if (m.type !== 'started') return;
      const asked = this.asked.get(m.seq);
      this.asked.delete(m.seq);
      const lateMs = asked === undefined ? null : (m.frame / this.context.sampleRate - asked) * 1000;
      this.emit('sound-start', { what: m.what, seq: m.seq, lateMs: lateMs, frame: m.frame });
    }

    post(message, transfer) {
      if (this.state === 'silent' || this.state === 'closed') return;
      if (this.node === null) this.queue.push([message, transfer || []]);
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
    constructor(base, worklet) {
      super();
      this.base = base;
      this.demo = null;
      this.waiting = false;
      this.progressTimer = 0;
      this.lastProgress = -Infinity;
      this.wasReady = false;
      this.wasDone = false;
      const tell = () => this.progress();
      const link = new Link();
      this.media = new Media(base + 'lumova.data', base + 'lumova-unpack.js', link);
      this.code = new Code(base + 'lumova.wasm', link, tell);
      this.mixer = worklet ? new Code(base + 'mixer.wasm', link, tell) : null;
      this.script = false;
      const script = addScript(base + 'lumova.js');
      script.then(() => { this.script = true; tell(); }, () => {});
      this.music = null;
      this.musicWanted = false; // a run with sound has asked for the music
      this.failed = null;
      this.media.addEventListener('progress', tell);
      this.media.addEventListener('piece', (e) => {
        const file = e.detail.file;
        if (file.kind === 'music' && this.mixer !== null) {
          if (this.music === null) {
            this.music = new Music(this.media, file);
            this.music.addEventListener('pcm', tell);
            this.music.addEventListener('failed', tell);
            if (this.musicWanted) this.music.want();
          }
          this.music.check();
        }
        tell();
      });
      const fail = (error) => {
        if (this.failed !== null) return;
        this.failed = error;
        this.emit('error', { error: error });
      };
      this.media.addEventListener('error', (e) => fail(e.detail.error));
      this.code.module.catch(fail);
      script.catch(fail);
      if (this.mixer !== null) this.mixer.module.catch(fail);
      // The countdown moves on between arrivals too.
      this.progressTimer = setInterval(tell, 250);
    }

    emit(type, detail) {
      this.dispatchEvent(new CustomEvent(type, { detail: detail }));
    }

    get running() {
      return this.demo !== null || this.waiting;
    }

    // How long until a run on the real clock could start: 0, a number of
    // milliseconds, or Infinity while not known.
    startIn() {
      if (this.failed !== null) return Infinity;
      // The code still to come shares the link.
      const ahead = [this.code].concat(this.mixer !== null ? [this.mixer] : [])
        .reduce((n, c) => n + (c.total > 0 ? Math.max(0, c.total - c.received) : 0), 0);
      const wait = this.media.startIn(performance.now(), ahead);
      const code = this.script && this.code.compiled !== null && (this.mixer === null || this.mixer.compiled !== null);
      const music = this.musicReady();
      return code && music ? wait : Math.max(wait, 100);
    }

    // The music's first sound is there before the run starts (it starts
    // the music at once).
    musicReady() {
      if (this.mixer === null) return true;
      for (const file of this.media.files.values()) {
        if (file.kind === 'music') return this.music !== null && (this.music.frames > 0 || this.music.failed);
      }
      return this.media.pieces !== null;
    }

    // The music is decoded from now on.
    wantMusic() {
      if (this.musicWanted || this.mixer === null) return;
      this.musicWanted = true;
      if (this.music !== null) this.music.want();
      this.progress();
    }

    // What has come, to the page: at most ten times a second, and at once
    // when a run could start or everything is in.
    progress() {
      const now = performance.now();
      const wait = this.startIn();
      const done = this.media.done && this.script && this.code.compiled !== null &&
        (this.mixer === null || this.mixer.compiled !== null);
      const ready = wait === 0;
      if (now - this.lastProgress < 100 && ready === this.wasReady && done === this.wasDone) return;
      this.lastProgress = now;
      this.wasReady = ready;
      this.wasDone = done;
      const parts = [this.media, this.code].concat(this.mixer !== null ? [this.mixer] : []);
      const received = parts.reduce((n, p) => n + p.received, 0);
      const total = parts.every((p) => p.total > 0) ? parts.reduce((n, p) => n + p.total, 0) : 0;
      if (done && (this.music === null || this.music.complete || this.music.failed || !this.musicWanted)) {
        clearInterval(this.progressTimer);
      }
      this.emit('progress', {
        received: received,
        total: total > 0 ? Math.max(total, received) : 0,
        startInMs: wait === Infinity ? null : Math.ceil(wait),
        ready: ready,
      });
    }

    // A key the demo reads, by its SDL 1.2 number (27 is Escape).
    key(sym, down) {
      if (this.demo !== null) this.demo._websdl_key(sym, down ? 1 : 0);
    }

    // Asks the demo to end, as closing its window does; a run still waiting
    // to start does not start.
    quit() {
      if (this.demo !== null) this.demo._websdl_quit_request();
      this.waiting = false;
    }

    // Runs the demo once in the canvas; resolves to its exit status (null
    // when it was called off before it started). Call it from a click or a
    // tap, so that the browser lets it start the sound. It starts when
    // enough of the media are in ('start' says so).
    //   clock   'real', or {passMs, flipMs}: the players' virtual clock,
    //           where time moves only as the demo waits (the wait plus
    //           passMs) or flips (flipMs), each the module's usual cost when
    //           not given ({} for both); it plays no sound, and starts as
    //           soon as what it needs first is in
    //   sound   false: play silent
    //   hold    true (the virtual clock): give the demo each file only at
    //           the moment the archive says it is first needed
    run(canvas, options) {
      if (this.running) return Promise.reject(new Error('the demo is already running'));
      const opts = options || {};
      const virtual = typeof opts.clock === 'object' && opts.clock !== null;
      let sound = null;
      if (!virtual && opts.sound !== false && this.mixer !== null) {
        sound = new Sound(this.base, this.mixer.module, (type, detail) => this.emit(type, detail));
      } else {
        this.emit('sound-state', { state: 'off', reason: virtual ? 'the virtual clock' : 'no sound output' });
      }
      this.waiting = true;
      if (sound !== null) this.wantMusic();
      return this.whenReady(virtual).then((go) => {
        this.waiting = false;
        if (!go) return null;
        if (sound !== null) sound.begin();
        this.emit('start', {});
        return this.runWith(canvas, virtual ? opts.clock : null, sound, virtual && opts.hold === true);
      }).finally(() => {
        this.waiting = false;
        if (sound !== null) sound.close();
        this.demo = null;
      });
    }

    // Resolves true when a run may start, false when it was called off.
    whenReady(virtual) {
      return new Promise((resolve, reject) => {
        const look = () => {
          if (this.failed !== null) reject(this.failed);
          else if (!this.waiting) resolve(false);
          else if (virtual ? this.firstIn() : this.startIn() === 0) resolve(true);
          else return;
          this.removeEventListener('progress', look);
        };
        this.addEventListener('progress', look);
        look();
      });
    }

    // What the demo needs first is in, and its code.
    firstIn() {
      if (this.media.pieces === null || this.code.compiled === null || !this.script) return false;
      return this.media.pieces.every((p) => p.ready || p.need > AHEAD_MS);
    }

    async runWith(canvas, virtual, sound, hold) {
      const host = this.host(canvas, virtual, sound, hold);
      const module = this.code.compiled;
      const demo = await createLumova({
        host: host,
        noInitialRun: true,
        instantiateWasm: (imports, done) => {
          WebAssembly.instantiate(module, imports).then((instance) => done(instance, module));
          return {};
        },
        print: (text) => this.emit('line', { text: text, stream: 'stdout' }),
        printErr: (text) => this.emit('line', { text: text, stream: 'stderr' }),
      });
      // The demo reads its media from its working folder: what has come,
      // and the rest laid out with its data to follow.
      demo.FS.mkdir('/media');
      host.begin(demo);
      demo.FS.chdir('/media');
      // The costs not given are the module's own.
      if (virtual) {
        demo._websdl_virtual_clock('passMs' in virtual ? virtual.passMs : demo._websdl_virtual_pass_ms(),
          'flipMs' in virtual ? virtual.flipMs : demo._websdl_virtual_flip_ms());
      }
      this.demo = demo;
      // main as an async call: its waits give the browser the thread, and
      // the promise settles when it returns.
      try {
        return await demo.ccall('main', 'number', ['number', 'number'], [0, 0], { async: true });
      } finally {
        host.end();
      }
    }

    // The functions the web SDL calls (web/js/library_lumova.js).
    host(canvas, virtual, sound, hold) {
      const player = this;
      const media = this.media;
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

      // ---- the media, given to the demo as they come ----
      // Files given: the demo's file system has them whole. The others are
      // laid out (their heads, zeros after), and where the demo loaded them
      // their bytes are waited for: targets, {name, offset, to, bytes}.
      let demo = null;
      let heap = null;
      const given = new Set();
      let targets = [];
      const chunksLater = new Map(); // where a sample's bytes land -> {id, bytes, volume}
      let waiting = null;            // {nowMs, wake, since}
      const later = (file) => file.kind !== 'music' && !given.has(file.name);
      const missing = (nowMs) => {
        for (const file of media.files.values()) {
          if (later(file) && file.need <= nowMs + AHEAD_MS) return true;
        }
        return false;
      };
      const postChunk = (id, at, bytes, volume) => {
        const pcm = new Int16Array(heap.slice(at, at + bytes).buffer);
        sound.post({ type: 'chunk', id: id, pcm: pcm, channels: 2, volume: volume }, [pcm.buffer]);
      };
      const give = (file) => {
        if (given.has(file.name)) return;
        given.add(file.name);
        demo.FS.writeFile('/media/' + file.name, file.data);
        const mine = targets.filter((t) => t.name === file.name);
        targets = targets.filter((t) => t.name !== file.name);
        for (const t of mine) {
          heap.set(file.data.subarray(t.offset, t.offset + t.bytes), t.to);
          const chunk = chunksLater.get(t.to);
          if (chunk !== undefined) {
            chunksLater.delete(t.to);
            if (sound !== null) postChunk(chunk.id, t.to, chunk.bytes, chunk.volume);
          }
        }
      };
      // Gives what may be given: everything that is whole or, held, only
      // what is needed by nowMs.
      const giveWhole = (nowMs) => {
        for (const file of media.files.values()) {
          if (file.whole && (!hold || file.need <= nowMs + AHEAD_MS)) give(file);
        }
      };
      const arrived = () => {
        if (demo === null) return;
        if (!hold) giveWhole(0);
        if (waiting !== null) {
          if (hold) giveWhole(waiting.nowMs);
          if (!missing(waiting.nowMs)) {
            const w = waiting;
            waiting = null;
            player.emit('media-wait', { atMs: w.nowMs, waitedMs: performance.now() - w.since });
            w.wake();
          }
        }
      };
      const onPiece = () => arrived();
      // Media that will never come are not waited for: the demo goes on
      // without them.
      const onFailed = () => {
        if (waiting !== null) {
          const w = waiting;
          waiting = null;
          w.wake();
        }
      };

      // The music's sound, to the mixer as it is decoded.
      let musicId = 0;
      const onMusic = (e) => {
        if (sound !== null && musicId > 0) {
          const { from, pcm, complete } = e.detail;
          sound.post({ type: 'music-more', id: musicId, from: from, pcm: pcm, complete: complete }, [pcm.buffer]);
        }
      };

      return {
        // The run's file system, before main: the files that are in (held:
        // those needed at once), the rest laid out.
        begin(d) {
          demo = d;
          heap = null;
          for (const file of media.files.values()) {
            if (file.whole && (!hold || file.need <= AHEAD_MS)) {
              given.add(file.name);
              demo.FS.writeFile('/media/' + file.name, file.data);
            } else {
              const laid = new Uint8Array(file.length);
              laid.set(file.data.subarray(0, Math.min(file.head, file.length)));
              demo.FS.writeFile('/media/' + file.name, laid);
            }
          }
          media.addEventListener('piece', onPiece);
          media.addEventListener('error', onFailed);
        },

        end() {
          media.removeEventListener('piece', onPiece);
          media.removeEventListener('error', onFailed);
          if (player.music !== null) player.music.removeEventListener('pcm', onMusic);
          if (waiting !== null) waiting = null;
          targets = [];
          chunksLater.clear();
          demo = null;
        },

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

        mediaLater(h, file, offset, to, bytes) {
          heap = h;
          const name = file.split('/').pop();
          const f = media.files.get(name);
          if (f === undefined || given.has(name)) return false;
          targets.push({ name: name, offset: offset, to: to, bytes: bytes });
          return true;
        },

        mediaCopied(from, to, bytes) {
          for (const t of targets.slice()) {
            if (t.to === from) targets.push({ name: t.name, offset: t.offset, to: to, bytes: Math.min(bytes, t.bytes) });
          }
        },

        mediaFreed(at) {
          if (targets.length > 0) targets = targets.filter((t) => t.to !== at);
          chunksLater.delete(at);
        },

        mediaDue(nowMs) {
          giveWhole(nowMs);
          for (const file of media.files.values()) {
            if (later(file)) return missing(nowMs) ? 1 : 0;
          }
          return 2;
        },

        mediaWait(nowMs, wake) {
          waiting = { nowMs: nowMs, wake: wake, since: performance.now() };
          if (media.failed) onFailed();
          else arrived();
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

        // The music plays as its sound comes: what is decoded now, the rest
        // as it is.
        musicLoad(path) {
          const name = path.split('/').pop();
          const file = media.files.get(name);
          if (file === undefined || file.kind !== 'music') return 0;
          if (virtual) return ++musicIds;
          const music = player.music;
          if (music === null || music.failed || sound === null) return 0;
          musicId = ++musicIds;
          sound.post({ type: 'music', id: musicId, frames: music.length, channels: 2, from: 0,
                       pcm: music.pcm.slice(0, 2 * music.frames), complete: music.complete });
          music.addEventListener('pcm', onMusic);
          return musicId;
        },

        musicStart(id, loops, fadeMs, volume) {
          if (sound !== null) sound.postStart({ type: 'music-start', id: id, loops: loops, fadeMs: fadeMs, volume: volume });
        },

        musicVolume(volume) {
          if (sound !== null) sound.post({ type: 'music-volume', volume: volume });
        },

        // A sample: to the mixer now, or when its bytes come.
        chunkLoad(h, at, bytes, volume) {
          heap = h;
          const id = ++chunkIds;
          if (sound === null) return id;
          if (targets.some((t) => t.to === at)) chunksLater.set(at, { id: id, bytes: bytes, volume: volume });
          else postChunk(id, at, bytes, volume);
          return id;
        },

        chunkPlay(id, channel) {
          if (sound !== null) sound.postStart({ type: 'play', id: id, channel: channel });
        },
      };
    }
  }

  // Starts fetching what a run needs from the folder at base ('' for the
  // page's own): the media, the demo's code, the mixer. The player is there
  // at once; its 'progress' events follow the bytes.
  async function load(base) {
    return new Player(base || '', features().worklet);
  }

  return { features, load, Player };
})();
