import { describe, expect, it } from "vitest";

import { installFastFragmentIndex, tableIndex } from "./fragmentIndex";

/** A fragment of children of the given sizes, found by walking them as the library does. */
function fragment(sizes: number[]) {
  const content = sizes.map((nodeSize) => ({ nodeSize }));
  const size = sizes.reduce((a, b) => a + b, 0);
  return {
    content,
    size,
    findIndex(pos: number) {
      if (pos < 0 || pos > size) throw new RangeError(`Position ${pos} outside of fragment`);
      for (let i = 0, at = 0; i < content.length; i++) {
        const end = at + content[i].nodeSize;
        if (end >= pos) return end === pos ? { index: i + 1, offset: end } : { index: i, offset: at };
        at = end;
      }
      return { index: content.length, offset: size };
    },
  };
}

describe("finding the child at a position", () => {
  it.each([
    ["leaves and long blocks mixed", Array.from({ length: 200 }, (_, i) => (i % 7 === 0 ? 1 : 2 + ((i * 37) % 120)))],
    ["all of one size", Array.from({ length: 64 }, () => 5)],
    ["exactly as many children as the table takes", Array.from({ length: 32 }, (_, i) => 1 + i)],
  ])("answers as the walk does at every position inside: %s", (_name, sizes) => {
    const f = fragment(sizes);
    for (let pos = 1; pos < f.size; pos++) expect(tableIndex(f, pos), `at ${pos}`).toEqual(f.findIndex(pos));
  });

  it("once installed, a long fragment answers from its table and the edges and a short fragment as before", () => {
    class Fragment {
      constructor(
        readonly content: Array<{ nodeSize: number }>,
        readonly size: number,
      ) {}
      walks = 0;
      findIndex(pos: number) {
        this.walks++;
        return fragment(this.content.map((c) => c.nodeSize)).findIndex(pos);
      }
    }
    const make = (n: number) =>
      new Fragment(
        Array.from({ length: n }, () => ({ nodeSize: 3 })),
        3 * n,
      );
    installFastFragmentIndex(make(1));
    installFastFragmentIndex(make(1)); // once per class
    const long = make(1000);
    expect(long.findIndex(1500)).toEqual({ index: 500, offset: 1500 });
    expect(long.findIndex(1501)).toEqual({ index: 500, offset: 1500 });
    expect(long.walks).toBe(0);
    expect(long.findIndex(0)).toEqual({ index: 0, offset: 0 });
    expect(long.findIndex(3000)).toEqual({ index: 1000, offset: 3000 });
    expect(() => long.findIndex(3001)).toThrow(RangeError);
    const short = make(4);
    expect(short.findIndex(4)).toEqual({ index: 1, offset: 3 });
    expect(short.walks).toBe(1);
  });
});
