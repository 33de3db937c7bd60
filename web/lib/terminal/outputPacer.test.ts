import { describe, expect, it } from "vitest";

import { createOutputPacer } from "./outputPacer";

// A terminal whose writes are parsed when the test says so, in order.
function slowTerminal() {
  const writes: string[] = [];
  const parsing: Array<() => void> = [];
  return {
    writes,
    write: (data: string, parsed: () => void) => {
      writes.push(data);
      parsing.push(parsed);
    },
    parseNext: () => parsing.shift()?.(),
  };
}

const settled = async (ps: Array<Promise<void>>) => {
  const state = ps.map(() => false);
  ps.forEach((p, i) => void p.then(() => (state[i] = true)));
  await Promise.resolve();
  await Promise.resolve();
  return state;
};

describe("output pacer", () => {
  it.each<[string, string[], number, string[]]>([
    ["a chunk goes at once while xterm is idle; what comes meanwhile goes as one write", ["a", "bb", "c"], 8, ["a", "bbc"]],
    ["a write holds whole chunks up to the limit", ["a", "bbb", "cc", "ddd", "e"], 4, ["a", "bbb", "cc", "ddde"]],
    ["a chunk longer than the limit goes in slices", ["x", "abcdefghij"], 4, ["x", "abcd", "efgh", "ij"]],
  ])("%s", async (_name, chunks, limit, expected) => {
    const term = slowTerminal();
    const pacer = createOutputPacer(term.write, limit);
    chunks.forEach((c) => void pacer.write(c));
    for (let i = 0; i < 10; i++) term.parseNext();
    expect(term.writes).toEqual(expected);
    expect(term.writes.join("")).toBe(chunks.join(""));
  });

  it("resolves each chunk once xterm has parsed all of it, and everything open when disposed", async () => {
    const term = slowTerminal();
    const pacer = createOutputPacer(term.write, 4);
    const ps = [pacer.write("ab"), pacer.write("cdefgh"), pacer.write("i")];
    expect(await settled(ps)).toEqual([false, false, false]);
    term.parseNext(); // "ab"
    expect(await settled(ps)).toEqual([true, false, false]);
    term.parseNext(); // "cdef"; then "gh" and "i" go together
    expect(term.writes).toEqual(["ab", "cdef", "ghi"]);
    expect(await settled(ps)).toEqual([true, false, false]);
    term.parseNext();
    expect(await settled(ps)).toEqual([true, true, true]);

    const open = [pacer.write("j"), pacer.write("k")];
    pacer.dispose();
    expect(await settled(open)).toEqual([true, true]);
    await pacer.write("l");
    term.parseNext();
    expect(term.writes).toEqual(["ab", "cdef", "ghi", "j"]);
  });
});
