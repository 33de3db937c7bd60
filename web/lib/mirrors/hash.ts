// The hashes of the mirrors: 32-bit FNV-1a for signatures of what was sent, 64-bit FNV-1a for the
// ids of reference resources and occurrences (among 100,000 ids a 32-bit hash collides more often
// than not, and a collision would silently put one reference in another's place). Both run over
// the UTF-16 code units of the text.

const BYTE_HEX = Array.from({ length: 256 }, (_, i) => i.toString(16).padStart(2, "0"));

/** A 32-bit unsigned number as 8 lower-case hexadecimal digits. */
const hex8 = (n: number) => BYTE_HEX[n >>> 24] + BYTE_HEX[(n >>> 16) & 255] + BYTE_HEX[(n >>> 8) & 255] + BYTE_HEX[n & 255];

/** 32-bit FNV-1a, as 8 lower-case hexadecimal digits. */
export function hashText32(text: string): string {
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 16777619);
  }
  return hex8(h >>> 0);
}

/** 64-bit FNV-1a, as 16 lower-case hexadecimal digits. */
export function hashText64(text: string): string {
  // Two 32-bit halves. The prime is 2^40 + 0x1b3: the low half times 0x1b3 fits a double
  // exactly (under 2^41), its carry and the low half shifted by 8 (the 2^40 part) go to the high
  // half, and the high half's own 2^40 part leaves the 64 bits.
  let hi = 0xcbf29ce4;
  let lo = 0x84222325;
  for (let i = 0; i < text.length; i++) {
    lo = (lo ^ text.charCodeAt(i)) >>> 0;
    const low = lo * 0x1b3;
    hi = (Math.imul(hi, 0x1b3) + (lo << 8) + Math.floor(low / 0x100000000)) >>> 0;
    lo = low >>> 0;
  }
  return hex8(hi) + hex8(lo);
}
