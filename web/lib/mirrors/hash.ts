// The hashes of the mirrors: 32-bit FNV-1a for signatures of what was sent, 64-bit FNV-1a for the
// ids of reference resources and occurrences (among 100,000 ids a 32-bit hash collides more often
// than not, and a collision would silently put one reference in another's place). Both run over
// the UTF-16 code units of the text.

const hex = (n: number, digits: number) => n.toString(16).padStart(digits, "0");

/** 32-bit FNV-1a, as 8 lower-case hexadecimal digits. */
export function hashText32(text: string): string {
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 16777619);
  }
  return hex(h >>> 0, 8);
}

/** 64-bit FNV-1a, as 16 lower-case hexadecimal digits. */
export function hashText64(text: string): string {
  // The hash in four 16-bit limbs, lowest first; the prime is 2^40 + 0x1b3.
  let h0 = 0x2325,
    h1 = 0x8422,
    h2 = 0x9ce4,
    h3 = 0xcbf2;
  for (let i = 0; i < text.length; i++) {
    h0 ^= text.charCodeAt(i);
    const r0 = h0 * 0x1b3;
    const r1 = h1 * 0x1b3 + Math.floor(r0 / 0x10000);
    const r2 = h2 * 0x1b3 + h0 * 0x100 + Math.floor(r1 / 0x10000);
    const r3 = h3 * 0x1b3 + h1 * 0x100 + Math.floor(r2 / 0x10000);
    h0 = r0 & 0xffff;
    h1 = r1 & 0xffff;
    h2 = r2 & 0xffff;
    h3 = r3 & 0xffff;
  }
  return hex(h3, 4) + hex(h2, 4) + hex(h1, 4) + hex(h0, 4);
}
