// Block ids: random version 4 UUIDs, as the editor makes them, drawn from a pool of random bytes
// filled for 512 ids at a time (a long note needs one for each of its blocks at once).
const POOL = 16 * 512;
const bytes = new Uint8Array(POOL);
let at = POOL;
const HEX = Array.from({ length: 256 }, (_, i) => i.toString(16).padStart(2, "0"));

/** A new random UUID (version 4). */
export function newBlockId(): string {
  if (at === POOL) {
    crypto.getRandomValues(bytes);
    at = 0;
  }
  const b = bytes;
  const i = at;
  at += 16;
  b[i + 6] = (b[i + 6] & 0x0f) | 0x40;
  b[i + 8] = (b[i + 8] & 0x3f) | 0x80;
  const h = (k: number) => HEX[b[i + k]];
  return `${h(0)}${h(1)}${h(2)}${h(3)}-${h(4)}${h(5)}-${h(6)}${h(7)}-${h(8)}${h(9)}-${h(10)}${h(11)}${h(12)}${h(13)}${h(14)}${h(15)}`;
}
