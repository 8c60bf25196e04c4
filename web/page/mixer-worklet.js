// The page's audio thread: the demo's sound mixed by SDL_mixer's rules in
// WebAssembly (mixer.wasm, built from web/audio/mixer_core.cpp), one render
// quantum at a time. The page sends the module, the decoded music, the
// samples and each request; requests take effect from the next quantum, and
// each start is reported back with the frame it began on.
class LumovaMixer extends AudioWorkletProcessor {
  constructor() {
    super();
    this.mixer = null;
    this.ids = new Map(); // the page's ids to the mixer's
    this.nextFrame = 0;   // the context frame the next quantum begins on
    this.channels = 2;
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
        this.ids.clear();
        break;
      case 'music':
      case 'chunk': {
        const ptr = x.mixer_alloc(m.pcm.length);
        if (ptr === 0) break;
        new Int16Array(x.memory.buffer, ptr, m.pcm.length).set(m.pcm);
        const frames = Math.floor(m.pcm.length / m.channels);
        const id = m.type === 'music' ? x.mixer_add_music(ptr, frames) : x.mixer_add_chunk(ptr, frames, m.volume);
        this.ids.set(m.id, id);
        break;
      }
      case 'music-start':
        x.mixer_music_start(this.ids.get(m.id) || 0, m.loops, m.fadeMs, m.volume);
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
