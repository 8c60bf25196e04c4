// The page's audio thread: the demo's sound mixed by SDL_mixer's rules in
// WebAssembly (mixer.wasm, built from web/audio over playback/mixing.h), one render
// quantum at a time. The page sends the module, the decoded music, the
// samples and each request; requests take effect from the next quantum, and
// each start is reported back with the frame it began on. The music comes in
// parts while it plays: any of it played before its part came is silence,
// and is reported back.
class LumovaMixer extends AudioWorkletProcessor {
  constructor() {
    super();
    this.mixer = null;
    this.ids = new Map(); // the page's ids to the mixer's
    this.nextFrame = 0;   // the context frame the next quantum begins on
    this.channels = 2;
    this.music = null;    // the music as it arrives: where, how much is in
    this.port.onmessage = (event) => this.handle(event.data);
  }

  handle(m) {
    if (m.type === 'module') {
      const instance = new WebAssembly.Instance(m.module, {});
      this.mixer = instance.exports;
      if (this.mixer._initialize) this.mixer._initialize();
      return;
    }
    const x = this.mixer;
    if (x === null) return;
    switch (m.type) {
      case 'reset':
        x.mixer_reset(m.frequency, m.channels, m.chunksize);
        this.channels = m.channels;
        this.music = null;
        this.ids.clear();
        break;
      case 'chunk': {
        const ptr = x.mixer_alloc(m.pcm.length);
        if (ptr === 0) break;
        new Int16Array(x.memory.buffer, ptr, m.pcm.length).set(m.pcm);
        const frames = Math.floor(m.pcm.length / m.channels);
        this.ids.set(m.id, x.mixer_add_chunk(ptr, frames, m.volume));
        break;
      }
      // The music arrives while it plays: room for all of it at once, silent
      // until its sound comes (in 'music-more', from a frame on).
      case 'music': {
        const ptr = x.mixer_alloc(m.frames * m.channels);
        if (ptr === 0) break;
        new Int16Array(x.memory.buffer, ptr, m.frames * m.channels).fill(0);
        this.music = { id: m.id, ptr: ptr, frames: m.frames, channels: m.channels, have: 0, complete: false,
                       startFrame: -1, late: false };
        this.ids.set(m.id, x.mixer_add_music(ptr, m.frames));
        this.musicMore(m);
        break;
      }
      case 'music-more':
        this.musicMore(m);
        break;
      case 'music-start':
        x.mixer_music_start(this.ids.get(m.id) || 0, m.loops, m.fadeMs, m.volume);
        if (this.music !== null && this.music.id === m.id) this.music.startFrame = this.nextFrame;
        this.started(m);
        break;
      case 'music-volume':
        x.mixer_music_volume(m.volume);
        break;
      case 'play':
        x.mixer_play(this.ids.get(m.id) || 0, m.channel);
        this.started(m);
        break;
      case 'halt':
        x.mixer_halt();
        break;
    }
  }

  musicMore(m) {
    const music = this.music;
    if (music === null || music.id !== m.id) return;
    const n = music.channels;
    const from = m.from * n;
    const values = Math.max(0, Math.min(m.pcm.length, music.frames * n - from));
    new Int16Array(this.mixer.memory.buffer, music.ptr + 2 * from, values).set(m.pcm.subarray(0, values));
    music.have = Math.max(music.have, m.from + values / n);
    if (m.complete) music.complete = true;
  }

  // Music played before its sound came is silence: said once for each
  // stretch of it.
  checkMusic() {
    const music = this.music;
    if (music === null || music.startFrame < 0 || music.complete) return;
    const at = (this.nextFrame - music.startFrame) % music.frames;
    const short = at > music.have;
    if (short && !music.late) this.port.postMessage({ type: 'music-late', frame: at, have: music.have });
    music.late = short;
  }

  // A start takes effect in the next quantum: that is its frame on the
  // context's clock.
  started(m) {
    this.port.postMessage({ type: 'started', what: m.type, id: m.id, seq: m.seq, frame: this.nextFrame });
  }

  process(inputs, outputs) {
    const out = outputs[0];
    if (this.mixer === null || out.length === 0) return true;
    const frames = out[0].length;
    this.nextFrame = currentFrame + frames;
    this.checkMusic();
    const ptr = this.mixer.mixer_render(frames);
    const n = this.channels;
    const pcm = new Int16Array(this.mixer.memory.buffer, ptr, frames * n);
    const left = out[0];
    const right = out.length > 1 ? out[1] : null;
    for (let i = 0; i < frames; i++) {
      left[i] = pcm[n * i] / 32768;
      if (right) right[i] = pcm[n * i + n - 1] / 32768;
    }
    return true;
  }
}

registerProcessor('lumova-mixer', LumovaMixer);
