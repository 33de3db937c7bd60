// The front end's text hashes: 32-bit FNV-1a for signatures of what was sent and for the graph's
// work lists, 64-bit FNV-1a for the ids of reference resources and occurrences (among 100,000 ids
// a 32-bit hash collides more often than not, and a collision would silently put one reference
// in another's place). Both run over the UTF-16 code units of the text. Imports nothing.

const BYTE_HEX = Array.from({ length: 256 }, (_, i) => i.toString(16).padStart(2, "0"));

/** A 32-bit unsigned number as 8 lower-case hexadecimal digits. */
export const hex8 = (n: number) => BYTE_HEX[n >>> 24] + BYTE_HEX[(n >>> 16) & 255] + BYTE_HEX[(n >>> 8) & 255] + BYTE_HEX[n & 255];

/** The state 32-bit FNV-1a starts from. */
export const FNV32_OFFSET = 0x811c9dc5;

/**
 * 32-bit FNV-1a continued from `h` over `text` (from `start` up to `end`): a long text can be
 * hashed piece by piece without joining the pieces.
 */
export function fnv32(h: number, text: string, start = 0, end = text.length): number {
  for (let i = start; i < end; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 16777619);
  }
  return h;
}

/** 32-bit FNV-1a, as 8 lower-case hexadecimal digits. */
export function hashText32(text: string): string {
  return hex8(fnv32(FNV32_OFFSET, text) >>> 0);
}

// 64-bit FNV-1a in four 16-bit limbs (v0 the lowest), so that every step stays in small integers.
// The prime is 2^40 + 0x1b3: each limb times 0x1b3, plus the limbs two and a half places lower
// (the 2^40 part: v0 << 8 into the third limb, v1 << 8 into the fourth), the carries passed up
// and the bits above 64 dropped. A code unit is 16 bits: it is XORed into the lowest limb whole.
function fnv64(pieces: readonly string[]): string {
  let v0 = 0x2325;
  let v1 = 0x8422;
  let v2 = 0x9ce4;
  let v3 = 0xcbf2;
  for (const text of pieces) {
    for (let i = 0; i < text.length; i++) {
      v0 ^= text.charCodeAt(i);
      const t0 = v0 * 0x1b3;
      const t1 = v1 * 0x1b3 + (t0 >>> 16);
      const t2 = v2 * 0x1b3 + (v0 << 8) + (t1 >>> 16);
      v3 = (v3 * 0x1b3 + (v1 << 8) + (t2 >>> 16)) & 0xffff;
      v0 = t0 & 0xffff;
      v1 = t1 & 0xffff;
      v2 = t2 & 0xffff;
    }
  }
  return BYTE_HEX[v3 >>> 8] + BYTE_HEX[v3 & 255] + BYTE_HEX[v2 >>> 8] + BYTE_HEX[v2 & 255] + BYTE_HEX[v1 >>> 8] + BYTE_HEX[v1 & 255] + BYTE_HEX[v0 >>> 8] + BYTE_HEX[v0 & 255];
}

/** 64-bit FNV-1a, as 16 lower-case hexadecimal digits. */
export function hashText64(text: string): string {
  return fnv64([text]);
}

// What JSON.stringify writes other than as itself: '"', '\', control characters and surrogates
// (a lone one is escaped; a string holding any goes the slow way).
// eslint-disable-next-line no-control-regex
const ESCAPED = /["\\\u0000-\u001f\ud800-\udfff]/;

/**
 * 64-bit FNV-1a of the JSON text of an array of strings, as `hashText64(JSON.stringify(parts))`
 * gives it, without writing that text out.
 */
export function hashJsonStrings64(parts: readonly string[]): string {
  const pieces: string[] = [];
  parts.forEach((p, i) => {
    if (ESCAPED.test(p)) pieces.push(i === 0 ? "[" : ",", JSON.stringify(p));
    else pieces.push(i === 0 ? '["' : ',"', p, '"');
  });
  pieces.push("]");
  return fnv64(pieces);
}
