// The main window's own buttons follow the desktop's decoration layout (GtkSettings
// "gtk-decoration-layout", read here from the home's gtk-3.0/settings.ini): a picture of the
// window's top strip, taken from the X display, shows each button in its corner and order, and the
// page's title area keeps clear of them.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";

import { afterAll, describe, expect, it } from "vitest";

import { openFolder } from "./steps";
import { Driver, exe, type Session, tempHome, until } from "./webdriver";

const xshot = join(dirname(exe), "orvane_xshot");
const STRIP = 40; // px from the window's top: the title area

type Glyph = "close" | "minimize" | "maximize";

/** Reads a binary PPM (as the tool writes it) into a luminance grid. */
function readPpm(file: string): { width: number; height: number; lum: (x: number, y: number) => number } {
  const data = readFileSync(file);
  const header = data
    .subarray(0, 32)
    .toString("latin1")
    .match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
  if (!header) throw new Error("not a PPM");
  const [width, height, start] = [Number(header[1]), Number(header[2]), header[0].length];
  return {
    width,
    height,
    lum: (x, y) => {
      const i = start + (y * width + x) * 3;
      return 0.299 * data[i] + 0.587 * data[i + 1] + 0.114 * data[i + 2];
    },
  };
}

/**
 * The glyphs drawn in the strip's columns [from, to): runs of columns holding dark pixels, each
 * told apart by its shape: a flat bar (minimize), a hollow square (maximize), a cross (close).
 */
function glyphs(img: ReturnType<typeof readPpm>, from: number, to: number): Array<{ glyph: Glyph; left: number; right: number }> {
  const dark = (x: number, y: number) => img.lum(x, y) < 110;
  const columns: number[] = [];
  for (let x = from; x < to; x++) if ([...Array(img.height).keys()].some((y) => dark(x, y))) columns.push(x);
  const runs: Array<[number, number]> = [];
  for (const x of columns) {
    const last = runs[runs.length - 1];
    if (last && x - last[1] <= 2) last[1] = x;
    else runs.push([x, x]);
  }
  return runs
    .filter(([l, r]) => r - l >= 4)
    .map(([left, right]) => {
      const rows = [...Array(img.height).keys()].filter((y) => [...Array(right - left + 1).keys()].some((i) => dark(left + i, y)));
      const [top, bottom] = [rows[0], rows[rows.length - 1]];
      const [cx, cy] = [Math.round((left + right) / 2), Math.round((top + bottom) / 2)];
      const glyph: Glyph = bottom - top <= 3 ? "minimize" : dark(cx, cy) ? "close" : "maximize";
      return { glyph, left, right };
    });
}

async function topStrip(session: Session, dir: string, name: string) {
  const rect = await session.windowRect();
  const file = join(dir, `${name}.ppm`);
  execFileSync(xshot, [String(rect.x), String(rect.y), String(rect.width), String(STRIP), file]);
  return { img: readPpm(file), width: rect.width };
}

const cssVar = (s: Session, name: string) =>
  s.execute<string>(`return getComputedStyle(document.documentElement).getPropertyValue(arguments[0]).trim()`, [name]);

describe.each([
  ["close,minimize,maximize:", "left", ["close", "minimize", "maximize"]],
  [":minimize,maximize,close", "right", ["minimize", "maximize", "close"]],
] as const)("the window buttons with the decoration layout %s", (layout, side, order) => {
  const home = tempHome();
  const dir = mkdtempSync(join(tmpdir(), "orvane-buttons-"));
  const folder = mkdtempSync(join(tmpdir(), "orvane-buttons-ws-"));
  writeFileSync(join(folder, "Welcome.md"), "Hello\n");
  mkdirSync(join(home.env.XDG_CONFIG_HOME, "gtk-3.0"), { recursive: true });
  writeFileSync(join(home.env.XDG_CONFIG_HOME, "gtk-3.0", "settings.ini"), `[Settings]\ngtk-decoration-layout=${layout}\n`);
  afterAll(() => {
    home.dispose();
    rmSync(dir, { recursive: true, force: true });
    rmSync(folder, { recursive: true, force: true });
  });

  it(`draws them at the ${side} in that order, and the title area leaves them room`, async () => {
    const driver = await Driver.start(home.env);
    try {
      const session = await driver.newSession();
      try {
        await session.waitForPage();
        await until(
          () => cssVar(session, `--orv-window-buttons-${side}`),
          (v) => v !== "",
        );
        const { img, width } = await topStrip(session, dir, side);
        const near = glyphs(img, side === "left" ? 0 : width - 200, side === "left" ? 200 : width);
        const far = glyphs(img, side === "left" ? width - 200 : 0, side === "left" ? width : 200);
        expect(near.map((g) => g.glyph)).toEqual(order);
        expect(far).toEqual([]);

        const reserved = Number.parseInt(await cssVar(session, `--orv-window-buttons-${side}`), 10);
        const other = Number.parseInt(await cssVar(session, `--orv-window-buttons-${side === "left" ? "right" : "left"}`), 10);
        expect(other).toBe(0);
        const edge = side === "left" ? near[near.length - 1].right + 1 : width - near[0].left;
        expect(reserved).toBeGreaterThan(edge);

        await openFolder(session, folder, { shows: '.orv-page[data-path="Welcome.md"]' });
        const bar = await session.execute<{ left: number; right: number }>(
          `const tab = document.querySelector(".orv-wstab").getBoundingClientRect();
           const add = document.querySelector(".orv-wstabs__add").getBoundingClientRect();
           return { left: tab.left, right: innerWidth - Math.max(tab.right, add.right) };`,
        );
        // The first tab starts after the left buttons; the last control ends before the right ones.
        if (side === "left") expect(bar.left).toBeGreaterThanOrEqual(edge);
        else expect(bar.right).toBeGreaterThanOrEqual(edge);
      } finally {
        await session.end();
      }
    } finally {
      driver.stop();
    }
  });
});
