// @vitest-environment node
import { describe, expect, it } from "vitest";

import { JsonArrayReader, readJsonArray } from "./jsonArray";

const utf8 = (text: string) => new TextEncoder().encode(text);

/** Reads `bytes` cut at `cuts` (sorted byte offsets). */
function readCut(bytes: Uint8Array, cuts: number[]): unknown[] {
  const reader = new JsonArrayReader();
  const out: unknown[] = [];
  let from = 0;
  for (const at of [...cuts, bytes.length]) {
    out.push(...reader.push(bytes.subarray(from, at)));
    from = at;
  }
  out.push(...reader.end());
  return out;
}

function streamOf(pieces: Uint8Array[]): ReadableStream<Uint8Array> {
  return new ReadableStream({
    start(controller) {
      for (const p of pieces) controller.enqueue(p);
      controller.close();
    },
  });
}

const TEXTS: [string, string][] = [
  ["empty", "[]"],
  ["empty with white space", " \n[ \t\r\n] \n"],
  ["numbers and literals", "[1,-2.5e3,true,false,null,0]"],
  ["strings with escapes", String.raw`["a\"b","c\\","\\\"","\\\\","end\\\\\"x\"","\u00e9\n\t\/","\ud83d\ude00"]`],
  ["separators after escapes", String.raw`["c\\",",",["\\\\"],"],[",{"k\"":"\\"},","]`],
  ["structure inside strings", String.raw`["],[","{\"a\":[1,2]}",",",",,","}","]"]`],
  ["nested values", `[{"a":[1,{"b":[[],{}]}],"c":{"d":","}},[[1,2],[3]],{},[]]`],
  [
    "note entries",
    JSON.stringify([1, 2, 3].map((i) => ({ downloaded: true, modifiedMs: 1700000000000 + i, name: `Note ${i}`, relPath: `a/Note ${i}.md` }))),
  ],
  ["multi-byte text", JSON.stringify(["워크스페이스", "ワークスペース", "😀🚀", { 키: "값 ü ß €" }, "x"])],
  ["white space between elements", `[ 1 , "two" ,\n{ "three" : 3 } ]`],
  ["a byte order mark", "\ufeff[1,2]"],
];

describe("JsonArrayReader", () => {
  it.each(TEXTS)("reads %s the same wherever the text is cut (once or twice)", (_, text) => {
    const bytes = utf8(text);
    const expected = JSON.parse(text.replace(/^\ufeff/, ""));
    expect(readCut(bytes, [])).toEqual(expected);
    for (let a = 0; a <= bytes.length; a++) {
      expect(readCut(bytes, [a]), `cut at ${a}`).toEqual(expected);
      for (let b = a; b <= bytes.length; b += 3) expect(readCut(bytes, [a, b]), `cut at ${a} and ${b}`).toEqual(expected);
    }
  });

  it("reads a text cut into single bytes", () => {
    for (const [, text] of TEXTS) {
      const bytes = utf8(text);
      expect(readCut(bytes, [...bytes.keys()])).toEqual(JSON.parse(text.replace(/^\ufeff/, "")));
    }
  });

  it("answers the elements of a piece once a separator after them has come", () => {
    const reader = new JsonArrayReader();
    expect(reader.push(utf8('[{"a":1}'))).toEqual([]);
    expect(reader.push(utf8(',{"a":2},{"a"'))).toEqual([{ a: 1 }, { a: 2 }]);
    expect(reader.push(utf8(':3},{"a":4}'))).toEqual([{ a: 3 }]);
    expect(reader.push(utf8("]"))).toEqual([]);
    expect(reader.end()).toEqual([{ a: 4 }]);
  });

  it("still answers as pieces come once a separator-like text inside a string misled it", () => {
    const reader = new JsonArrayReader();
    expect(reader.push(utf8('[{"a":1},{"a":"},{'))).toEqual([{ a: 1 }]);
    expect(reader.push(utf8('"},{"a":2},{"a"'))).toEqual([{ a: "},{" }, { a: 2 }]);
    expect(reader.push(utf8(":3}]"))).toEqual([{ a: 3 }]);
    expect(reader.end()).toEqual([]);
  });

  it("keeps an element that spans many pieces whole", async () => {
    const long = 'é\\"'.repeat(100_000);
    const text = JSON.stringify([{ text: long }, "b"]);
    const bytes = utf8(text);
    const pieces: Uint8Array[] = [];
    for (let i = 0; i < bytes.length; i += 4099) pieces.push(bytes.subarray(i, i + 4099));
    expect(await readJsonArray(streamOf(pieces))).toEqual([{ text: long }, "b"]);
  });

  it.each([
    ["an unclosed array", "[1,2"],
    ["an unclosed string", '["a'],
    ["a trailing separator", "[1,]"],
    ["a leading separator", "[,1]"],
    ["two separators", "[1,,2]"],
    ["text after the array", "[1] x"],
    ["a second array", "[1][2]"],
    ["a stray brace", "[1}"],
    ["a bad element", "[1,tru]"],
    ["a bad element among objects", '[{"a":1},{"a":tru},{"a":3}]'],
    ["a trailing separator after objects", '[{"a":1},{"a":2},]'],
    ["an element after the array", '[{"a":1}],{"a":2}'],
    ["a trailing separator after a misleading string", '[{"a":"},{"},]'],
    ["two separators after a misleading string", '[{"a":"},{"},,{"a":1}]'],
    ["nothing", ""],
  ])("fails on %s, wherever the text is cut", (_, text) => {
    const bytes = utf8(text);
    expect(() => JSON.parse(text)).toThrow(SyntaxError);
    for (let a = 0; a <= bytes.length; a++) expect(() => readCut(bytes, [a]), `cut at ${a}`).toThrow(SyntaxError);
  });

  it("stops reading a stream whose text is not an array", async () => {
    let cancelled = false;
    const body = new ReadableStream<Uint8Array>({
      start(controller) {
        controller.enqueue(utf8('{"a":'));
      },
      cancel() {
        cancelled = true;
      },
    });
    await expect(readJsonArray(body)).rejects.toThrow(/not an array/);
    expect(cancelled).toBe(true);
  });

  it("refuses a text that is not an array", () => {
    expect(() => readCut(utf8('{"a":[1]}'), [])).toThrow(/not an array/);
    expect(() => readCut(utf8(" 5"), [1])).toThrow(/not an array/);
  });

  it("fails when two separators fall into two pieces", () => {
    expect(() => readCut(utf8("[1,,2]"), [3])).toThrow(SyntaxError);
  });
});
