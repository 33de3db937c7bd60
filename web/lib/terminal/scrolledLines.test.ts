import { Terminal } from "@xterm/xterm";
import { Unicode11Addon } from "@xterm/addon-unicode11";
import { expect, it } from "vitest";

import { reuseScrolledLines } from "./xterm";

function make(cols: number) {
  const term = new Terminal({ cols, rows: 4, scrollback: 5, allowProposedApi: true, logLevel: "off" });
  term.loadAddon(new Unicode11Addon());
  term.unicode.activeVersion = "11";
  return term;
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

// The patch changes xterm's line class for the whole page: the text goes through a terminal
// before it, then through one after it, and both must show the same.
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
  const before = make(30);
  await write(before, text);
  const expected = screen(before);
  before.dispose();

  const after = make(30);
  expect(reuseScrolledLines(after)).toBe(true);
  await write(after, text);
  expect(screen(after)).toEqual(expected);
  after.dispose();
  expect(reuseScrolledLines({ _core: {} })).toBe(false);
});
