import { Terminal } from "@xterm/xterm";
import { Unicode11Addon } from "@xterm/addon-unicode11";
import { describe, expect, it } from "vitest";

import { printAsciiRuns, reuseScrolledLines } from "./xterm";

// Two terminals of the pane's options, one printing through the ASCII runs: the same text must
// leave the same cells, cursor and joining state in both.
function pair(cols: number) {
  const make = () => {
    const term = new Terminal({ cols, rows: 6, scrollback: 50, allowProposedApi: true, logLevel: "off" });
    term.loadAddon(new Unicode11Addon());
    term.unicode.activeVersion = "11";
    return term;
  };
  const plain = make();
  const fast = make();
  expect(printAsciiRuns(fast)).toBe(true);
  return { plain, fast };
}

const write = (term: Terminal, data: string) => new Promise<void>((r) => term.write(data, r));

function screen(term: Terminal) {
  const buffer = term.buffer.active;
  const cells: string[] = [];
  for (let y = 0; y < buffer.length; y++) {
    const line = buffer.getLine(y)!;
    const row: string[] = [line.isWrapped ? "~" : ""];
    for (let x = 0; x < term.cols; x++) {
      const cell = line.getCell(x)!;
      row.push(`${cell.getChars()}/${cell.getWidth()}/${cell.getFgColor()}/${cell.getBgColor()}/${cell.isUnderline()}`);
    }
    cells.push(row.join(" "));
  }
  const core = (term as unknown as { _core: { _inputHandler: { _parser: { precedingJoinState: number } } } })._core;
  return { cells, x: buffer.cursorX, y: buffer.cursorY, base: buffer.baseY, join: core._inputHandler._parser.precedingJoinState };
}

describe("printing runs of ASCII", () => {
  it.each<[string, number, string[]]>([
    ["plain lines that scroll", 20, ["hello world\r\n".repeat(12)]],
    ["a line that wraps, twice", 8, ["abcdefghijklmnopqrstu\r\nxy"]],
    ["right at the margin, then more", 8, ["abcdefgh", "ij"]],
    ["no autowrap: the last column is written over", 8, ["\x1b[?7labcdefghijkl\r\nmn"]],
    ["wide characters around ASCII", 10, ["한a글bc日本\r\n", "ab한글cdefgh한"]],
    ["over a wide character's halves", 10, ["한글한글\x1b[1;2Hx\x1b[1;5Hyz\x1b[1;9H!"]],
    ["a wide character that does not fit, without autowrap", 5, ["\x1b[?7labcd한e"]],
    ["combining marks after ASCII", 10, ["e\u0301a\u0308 x\u20dd", "\r\ne", "\u0301"]],
    ["colours, underline colour and reverse", 12, ["\x1b[31;44mred\x1b[58:5:3;4mline\x1b[0m \x1b[7mrev\x1b[0m"]],
    ["a hyperlink", 20, ["\x1b]8;;https://example.com\x07link\x1b]8;;\x07 after"]],
    ["the line-drawing character set", 12, ["\x1b(0lqqk\x1b(B lqk"]],
    ["insert mode", 10, ["abcdef\r\x1b[4hXY\x1b[4lZ"]],
    ["control characters and tabs inside a run", 16, ["a\tb\bc\x07d\x1b[2Ce\r\n\x7fz"]],
    ["cursor moved back over text", 10, ["0123456789\x1b[1;4Habc\x1b[1;10Hq"]],
  ])("%s", async (_name, cols, chunks) => {
    const { plain, fast } = pair(cols);
    for (const chunk of chunks) {
      await write(plain, chunk);
      await write(fast, chunk);
    }
    expect(screen(fast)).toEqual(screen(plain));
    plain.dispose();
    fast.dispose();
  });

  it("matches xterm's own print on random text of every kind", async () => {
    const pieces = [
      "abc",
      "xyz ",
      "0123456789",
      "한",
      "日本",
      "\u0301",
      "😀",
      "\r\n",
      "\t",
      "\x1b[3D",
      "\x1b[2;5H",
      "\x1b[K",
      "\x1b[32m",
      "\x1b[0m",
      "\x1b[4h",
      "\x1b[4l",
      "\x1b[?7l",
      "\x1b[?7h",
      "\x1b(0",
      "\x1b(B",
      "~",
      " ",
    ];
    let seed = 7;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
    for (let round = 0; round < 20; round++) {
      const { plain, fast } = pair(7 + Math.floor(next() * 10));
      let text = "";
      for (let k = 0; k < 200; k++) text += pieces[Math.floor(next() * pieces.length)];
      await write(plain, text);
      await write(fast, text);
      expect(screen(fast), text).toEqual(screen(plain));
      plain.dispose();
      fast.dispose();
    }
  });

  it("is left alone in another shape of xterm", () => {
    expect(printAsciiRuns({ _core: { _inputHandler: { print() {} } } })).toBe(false);
  });
});

function lineTerminal(cols: number) {
  const term = new Terminal({ cols, rows: 4, scrollback: 5, allowProposedApi: true, logLevel: "off" });
  term.loadAddon(new Unicode11Addon());
  term.unicode.activeVersion = "11";
  return term;
}

describe("reusing scrolled-out lines", () => {
  // The patch changes xterm's line class for the whole page, so this comes last: the text goes
  // through a terminal before it, then through one after it, and both must show the same.
  it("a scrolled-out line reused at the bottom holds what xterm's own copy leaves", async () => {
    const lines = [
      "plain line",
      "e\u0301 combined, then \x1b[58:5:3;4munderline colour\x1b[0m",
      "\x1b[41mred background\x1b[0m",
      "한글 wide",
      "\x1b]8;;https://example.com\x07a link\x1b]8;;\x07",
      "\x1b[44m\x1b[Kerased in blue\x1b[0m",
      "a line long enough to wrap at the bottom of the screen, twice over",
    ];
    let text = "";
    for (let k = 0; k < 40; k++) text += lines[(k * 5) % lines.length] + ` ${k}` + (k % 5 === 4 ? "" : "\r\n");
    text += "\x1b[44m\r\n\r\nblue blank lines\x1b[0m\r\n\r\n";
    const before = lineTerminal(30);
    await write(before, text);
    const expected = screen(before);
    before.dispose();

    const after = lineTerminal(30);
    expect(reuseScrolledLines(after)).toBe(true);
    await write(after, text);
    expect(screen(after)).toEqual(expected);
    after.dispose();
    expect(reuseScrolledLines({ _core: {} })).toBe(false);
  });
});
