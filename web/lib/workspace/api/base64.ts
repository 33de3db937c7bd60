// Base64 as every workspace back end writes and counts it: standard alphabet with padding.

/** Bytes are turned into a binary string this many at a time, so no call gets too many arguments. */
export const BASE64_SLICE = 32_768;

/** The Base64 text of `bytes`. */
export function bytesToBase64(bytes: Uint8Array): string {
  let binary = "";
  for (let at = 0; at < bytes.length; at += BASE64_SLICE) {
    binary += String.fromCharCode.apply(null, Array.from(bytes.subarray(at, at + BASE64_SLICE)));
  }
  return btoa(binary);
}

/** The Base64 text of `text` encoded as UTF-8. */
export function textToBase64(text: string): string {
  return bytesToBase64(new TextEncoder().encode(text));
}

/** The bytes of a Base64 text. */
type WithFromBase64 = typeof Uint8Array & { fromBase64?: (text: string) => Uint8Array };

export function base64ToBytes(base64: string): Uint8Array {
  // the engine's own decoder where it has one (tens of MB in milliseconds)
  const native = Uint8Array as WithFromBase64;
  if (native.fromBase64) {
    try {
      return native.fromBase64(base64);
    } catch {
      // not strict Base64 (stray white space): the lenient decoder below reads it
    }
  }
  const binary = atob(base64);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** The text of a Base64 text of UTF-8 bytes. */
export function base64ToText(base64: string): string {
  return new TextDecoder().decode(base64ToBytes(base64));
}

/** The number of bytes a Base64 text of length L holds: 3 × L ÷ 4 less the padding among its last two characters. */
export function base64Size(base64: string): number {
  const length = base64.length;
  if (length === 0) return 0;
  let padding = 0;
  if (base64[length - 1] === "=") padding++;
  if (length > 1 && base64[length - 2] === "=") padding++;
  return Math.floor((3 * length) / 4) - padding;
}
