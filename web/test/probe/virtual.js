// The tests' page for a run under the capture tool's virtual clock: it plays
// the demo with the player, reads every flipped frame back from the canvas
// and hashes it as the capture's --flip-hashes does (FNV-1a 64-bit over the
// red, green and blue bytes of every pixel, rows top to bottom). The results
// are in window.probe: state, lines, sound, hashes ([flip number, virtual
// ms, hash]), errors, mediaWaits. With ?hold=1 the player gives the demo
// each media file only at the moment the archive says it is first needed.
'use strict';

window.probe = { state: 'loading', lines: [], sound: [], hashes: [], errors: [], exitStatus: null, seconds: 0,
  mediaWaits: [] };
window.addEventListener('error', (e) => window.probe.errors.push(String(e.message || e)));
window.addEventListener('unhandledrejection', (e) => window.probe.errors.push(String(e.reason)));

// FNV-1a 64-bit of the RGB bytes of RGBA pixels, in WebAssembly (in
// JavaScript it takes ten times as long, too long for every flip). The
// module, 140 bytes, in its text form:
//   (memory (export "mem") 19)
//   (func (export "fnv") (param $len i32) (result i64) (local $i i32) (local $h i64)
//     (local.set $h (i64.const 0xcbf29ce484222325))
//     (block (loop
//       (br_if 1 (i32.ge_u (local.get $i) (local.get $len)))
//       ;; for the bytes at $i, $i + 1 and $i + 2 (offset 0, 1, 2):
//       (local.set $h (i64.mul (i64.xor (local.get $h) (i64.load8_u offset=0 (local.get $i)))
//                              (i64.const 0x100000001b3)))
//       (local.set $i (i32.add (local.get $i) (i32.const 4)))
//       (br 0)))
//     (local.get $h))
const FNV_MODULE = 'AGFzbQEAAAABBgFgAX8BfgMCAQAFAwEAEwcNAgNmbnYAAANtZW0CAApiAWACAX8BfkKlxoihyJyn+UshAgJAA0AgASAA' +
  'Tw0BIAIgATEAAIVCs4OAgIAgfiECIAIgATEAAYVCs4OAgIAgfiECIAIgATEAAoVCs4OAgIAgfiECIAFBBGohAQwACwsgAgs=';

function rgbHasher() {
  const bytes = Uint8Array.from(atob(FNV_MODULE), (c) => c.charCodeAt(0));
  const fnv = new WebAssembly.Instance(new WebAssembly.Module(bytes), {}).exports;
  const memory = new Uint8Array(fnv.mem.buffer);
  return (rgba) => {
    memory.set(rgba);
    return BigInt.asUintN(64, fnv.fnv(rgba.length)).toString(16).padStart(16, '0');
  };
}

(async () => {
  const canvas = document.getElementById('screen');
  // The player asks for this same context; reading back often is its job here.
  const context = canvas.getContext('2d', { alpha: false, willReadFrequently: true });
  const hash = rgbHasher();
  const player = await LumovaPlayer.load('../');
  const p = window.probe;
  player.addEventListener('line', (e) => p.lines.push([performance.now(), e.detail.stream, e.detail.text]));
  player.addEventListener('sound-log', (e) => p.sound.push(e.detail.text));
  player.addEventListener('media-wait', (e) => p.mediaWaits.push(e.detail));
  player.addEventListener('flip', (e) => {
    const { index, nowUs } = e.detail;
    const rgba = context.getImageData(0, 0, canvas.width, canvas.height).data;
    p.hashes.push([index, nowUs / 1000, hash(rgba)]);
  });
  p.state = 'playing';
  const started = performance.now();
  const hold = new URLSearchParams(location.search).get('hold') === '1';
  // The virtual clock at its usual costs, the capture tool's too.
  p.exitStatus = await player.run(canvas, { clock: {}, hold: hold });
  p.seconds = (performance.now() - started) / 1000;
  p.state = 'ended';
})().catch((e) => {
  window.probe.errors.push(String(e));
  window.probe.state = 'failed';
});
