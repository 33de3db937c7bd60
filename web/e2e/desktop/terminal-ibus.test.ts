// Hangul typed through a real input method: Debian's IBus with its Hangul engine, keys pressed on
// the X display, into the real application's terminal pane. The shell's `cat` writes what reached
// the session, which must be each syllable exactly once (no doubled composition, no stray jamo).
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { ibusUnavailable, startIbus, type Ibus } from "./ibus";
import { newTerminal, openFolderAt, screen, typeInto } from "./terminalSteps";
import { exe, until, useDriver } from "./webdriver";

const noIbus = ibusUnavailable();
const xkey = join(dirname(exe), "orvane_xkey");

describe.skipIf(noIbus !== "")(`Hangul through IBus${noIbus ? ` (cannot run here: ${noIbus})` : ""}`, () => {
  const folder = mkdtempSync(join(tmpdir(), "orvane-ibus-ws-"));
  writeFileSync(join(folder, "Welcome.md"), "Hello\n");
  const out = join(folder, "typed.txt");
  const env: Record<string, string> = { SHELL: "/bin/sh", GTK_IM_MODULE: "ibus" };
  let ibus: Ibus | undefined;
  // before the driver starts the application, which needs the daemon's address
  beforeAll(async () => {
    ibus = await startIbus();
    env.IBUS_ADDRESS = ibus.address;
  });
  const desk = useDriver(env);
  afterAll(async () => {
    await ibus?.stop();
    rmSync(folder, { recursive: true, force: true });
  });

  it("types 한글 into a terminal pane once per syllable", async () => {
    const s = await desk.driver.newSession();
    try {
      await s.waitForPage();
      await openFolderAt(s, folder);
      await newTerminal(s);
      const area = ".orv-terminal .xterm-helper-textarea";
      await typeInto(s, area, `cat > ${out}\uE007`);
      await until(
        () => s.execute<boolean>("return document.activeElement?.classList.contains('xterm-helper-textarea') ?? false"),
        (v) => v,
      );
      const rect = await s.windowRect();
      const press = (...keys: string[]) => {
        execFileSync(xkey, [String(Math.round(rect.x + rect.width / 2)), String(Math.round(rect.y + rect.height / 2)), ...keys]);
        execFileSync("sleep", ["0.1"]);
      };
      // Shift+Space turns the engine to Hangul; ㅎㅏㄴㄱㅡㄹ on the two-set layout; Enter commits
      // the syllable being composed and ends the line; Ctrl+D ends `cat`.
      press("Shift_L", "space");
      for (const key of ["g", "k", "s", "r", "m", "f"]) press(key);
      press("Return");
      expect(await screen(s, "한글")).toContain("한글");
      press("Control_L", "d");
      const typed = await until(
        () => {
          try {
            return readFileSync(out, "utf8");
          } catch {
            return "";
          }
        },
        (t) => t.endsWith("\n"),
      );
      expect(typed).toBe("한글\n");
    } finally {
      await s.end();
    }
  });
});
