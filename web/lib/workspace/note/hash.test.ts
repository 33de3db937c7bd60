import { describe, expect, it } from "vitest";

import { bodyHash } from "./hash";

// Expected values computed apart from this code: "", "a" and "foobar" are published FNV-1a-32 vectors;
// the others were computed over the UTF-16 code units with an independent implementation.
describe("body hash", () => {
  it.each([
    ["", "811c9dc5"],
    ["a", "e40c292c"],
    ["abc", "1a47e90b"],
    ["foobar", "bf9cf968"],
    ["\u00e9", "6c0b6c44"], // Latin-1: same as FNV-1a over the byte 0xE9
    ["\uac00", "0462591f"], // one code unit, not its three UTF-8 bytes
    ["\u{1F600}", "cb31c4b8"], // two surrogate units
    ["한글 노트\n", "c9bd4293"],
  ])("%j hashes to %s", (text, hash) => {
    expect(bodyHash(text)).toBe(hash);
  });
});
