// The media archive fetched and taken apart off the page's main thread: this
// worker fetches the archive, reads its index and unpacks each piece as soon
// as its bytes are in, in the archive's order, and hands the pieces to the
// player. The archive's three megabytes never pass through the main thread,
// and inflating a picture of a megabyte holds up none of the page's taps and
// paints. The page's head starts it as the page opens.
//
// The archive's form is written down with the tool that makes it
// (web/prepare/prepare.h): "LUMOVA-DATA 2\n", the index's length, the index,
// the pieces' bytes, all numbers 32-bit little-endian.
//
// It also turns the music's decoded sound into the 16-bit samples the mixer
// plays, a long loop over every sample.
//
// Messages in:   {type: 'fetch', url, name}  fetch the archive at url (in
//                    full), called name in what is said of it
//                {type: 'pcm', id, left, right}  decoded sound, a
//                    Float32Array a channel (right null for mono)
// Messages out:  {type: 'response', headers}  the archive's response came:
//                    its Content-Length and Content-Encoding, as [name, value]
//                {type: 'bytes', count}  that many more bytes have come
//                {type: 'index', index}   the index read: {decoding,
//                    musicFrames, pieces: [{name, kind, fileLength, at,
//                    head, need, packed, stored, length, end}], end}; a
//                    piece's `end` is where its bytes end in the archive
//                {type: 'piece', number, data: ArrayBuffer}  a piece
//                    unpacked, by its place in the index
//                {type: 'done'}           every piece is unpacked
//                {type: 'pcm', id, pcm: ArrayBuffer}  that sound as 16-bit
//                    stereo, its channels interleaved
//                {type: 'error', message}
'use strict';

const HEAD = 'LUMOVA-DATA 2\n';
const KINDS = ['picture', 'sample', 'music', 'other'];

let queue = [];    // bytes read and not yet taken into pieces
let queued = 0;
let index = null;
let next = 0;      // the next piece to take
let unpacking = Promise.resolve();
let failed = false;
let archive = '';     // the archive's name, in what is said of it

function fail(e) {
  if (failed) return;
  failed = true;
  self.postMessage({ type: 'error', message: e instanceof Error ? e.message : String(e) });
}

// The first n bytes queued, taken from the queue or (peek) left there.
function bytes(n, peek) {
  const out = new Uint8Array(n);
  let at = 0;
  let i = 0;
  while (at < n) {
    const chunk = queue[i];
    const part = Math.min(chunk.length, n - at);
    out.set(chunk.subarray(0, part), at);
    at += part;
    if (peek) i++;
    else if (part === chunk.length) queue.shift();
    else queue[0] = chunk.subarray(part);
  }
  if (!peek) queued -= n;
  return out;
}

function readIndex(raw, body) {
  const view = new DataView(raw.buffer, raw.byteOffset, raw.byteLength);
  const text = new TextDecoder();
  let at = 0;
  const u32 = () => {
    const v = view.getUint32(at, true);
    at += 4;
    return v;
  };
  const take = (n) => {
    const b = raw.slice(at, at + n);
    at += n;
    return b;
  };
  const decoding = { firstBytes: u32(), growthPercent: u32(), lagMs: u32(), lagMsPerMb: u32() };
  const musicFrames = u32();
  const count = u32();
  const pieces = [];
  let end = body;
  for (let i = 0; i < count; i++) {
    const name = text.decode(take(u32()));
    const kind = KINDS[u32()] || 'other';
    const fileLength = u32();
    const piece = { name: name, kind: kind, fileLength: fileLength, at: u32(), head: take(u32()) };
    piece.need = u32();
    piece.packed = u32() === 1;
    piece.stored = u32();
    piece.length = u32();
    end += piece.stored;
    piece.end = end;
    pieces.push(piece);
  }
  return { decoding: decoding, musicFrames: musicFrames, pieces: pieces, end: end };
}

async function inflate(data) {
  const stream = new Blob([data]).stream().pipeThrough(new DecompressionStream('gzip'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

async function unpack(number, piece, data) {
  const out = piece.packed ? await inflate(data) : data;
  if (out.length !== piece.length) throw new Error(archive + ': ' + piece.name + ' does not unpack whole');
  const buffer = out.byteOffset === 0 && out.byteLength === out.buffer.byteLength ? out.buffer : out.slice().buffer;
  self.postMessage({ type: 'piece', number: number, data: buffer }, [buffer]);
}

// Decoded sound, a channel in each Float32Array, as 16-bit stereo: each
// sample scaled, rounded and held to its range.
function toPcm(left, right) {
  const frames = left.length;
  const pcm = new Int16Array(frames * 2);
  for (let i = 0; i < frames; i++) {
    pcm[2 * i] = Math.max(-32768, Math.min(32767, Math.round(left[i] * 32768)));
    pcm[2 * i + 1] = Math.max(-32768, Math.min(32767, Math.round(right[i] * 32768)));
  }
  return pcm;
}

function take() {
  if (index === null) {
    if (queued < HEAD.length + 4) return;
    const start = bytes(HEAD.length + 4, true);
    if (new TextDecoder().decode(start.subarray(0, HEAD.length)) !== HEAD) {
      throw new Error(archive + ' is not a media archive of this build');
    }
    const length = new DataView(start.buffer).getUint32(HEAD.length, true);
    if (queued < HEAD.length + 4 + length) return;
    bytes(HEAD.length + 4);
    index = readIndex(bytes(length), HEAD.length + 4 + length);
    self.postMessage({ type: 'index', index: index });
  }
  while (next < index.pieces.length && queued >= index.pieces[next].stored) {
    const number = next++;
    const piece = index.pieces[number];
    const data = bytes(piece.stored);
    unpacking = unpacking.then(() => unpack(number, piece, data));
    unpacking.catch(fail);
  }
}

async function load(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(archive + ': ' + response.status);
  const headers = ['Content-Length', 'Content-Encoding'].filter((h) => response.headers.has(h))
    .map((h) => [h, response.headers.get(h)]);
  self.postMessage({ type: 'response', headers: headers });
  const reader = response.body.getReader();
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    if (failed) {
      reader.cancel().catch(() => {});
      return;
    }
    self.postMessage({ type: 'bytes', count: value.length });
    queue.push(value);
    queued += value.length;
    take();
  }
  if (index === null || next < index.pieces.length) throw new Error(archive + ' ends early');
  await unpacking;
  self.postMessage({ type: 'done' });
}

self.onmessage = (e) => {
  const m = e.data;
  if (m.type === 'fetch') {
    archive = m.name;
    load(m.url).catch(fail);
  } else if (m.type === 'pcm') {
    const pcm = toPcm(m.left, m.right || m.left);
    self.postMessage({ type: 'pcm', id: m.id, pcm: pcm.buffer }, [pcm.buffer]);
  }
};
