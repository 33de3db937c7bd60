/**
 * The body hash that ties a sidecar to the Markdown body it was saved with: FNV-1a with a 32-bit
 * state over the text's UTF-16 code units (the whole unit is XORed in, so a character above U+00FF
 * does not hash like its UTF-8 bytes, and one outside the BMP enters as its two surrogates).
 * Written as 8 lower-case hexadecimal digits.
 */
export function bodyHash(text: string): string {
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) {
    h = Math.imul(h ^ text.charCodeAt(i), 0x01000193);
  }
  return (h >>> 0).toString(16).padStart(8, "0");
}
