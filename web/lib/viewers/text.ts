// Text viewers read a file's contents as UTF-8.
import { base64ToBytes } from "@/lib/workspace";

const decoder = new TextDecoder("utf-8");

/** The contents read as UTF-8 text (invalid sequences become U+FFFD). */
export function decodeText(base64: string): string {
  return decoder.decode(base64ToBytes(base64));
}
