// A voice note in the real application: recorded from WebKit's mock microphone (the shell grants
// the microphone to its own pages), stopped, and saved into the workspace's Daily folder with
// the note that links it, which then opens.
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { afterAll, describe, expect, it } from "vitest";

import { openFolder } from "./steps";
import { until, useApp } from "./webdriver";

const notes = mkdtempSync(join(tmpdir(), "orvane-desktop-voice-"));
mkdirSync(join(notes, "Projects"));
writeFileSync(join(notes, "Welcome.md"), "Hello\n");

const daily = () => {
  try {
    return readdirSync(join(notes, "Daily")).sort();
  } catch {
    return [];
  }
};

describe("a voice note in the application", () => {
  const app = useApp();
  afterAll(() => rmSync(notes, { recursive: true, force: true }));

  it("records from the microphone and saves the audio with its note in Daily", async () => {
    const s = app.session;
    const js = <T>(script: string, args: unknown[] = []) => s.execute<T>(script, args);
    const press = (label: string) =>
      until(
        () =>
          js<boolean>(
            `const b = [...document.querySelectorAll(".orv-voice button")].find((b) => b.textContent.trim() === arguments[0]);
             if (!b || b.disabled) return false; b.click(); return true;`,
            [label],
          ),
        (v) => v,
      );
    await openFolder(s, notes, { shows: '.orv-page[data-path="Welcome.md"]' });
    await js(`document.querySelector('.orv-activitybar button[data-rail="voice"]').click(); return true;`);
    expect(await press("Record")).toBe(true);
    const recording = await until(
      () => js<{ clock: string; rail: string }>(`return { clock: document.querySelector(".orv-voice__clock")?.textContent ?? "", rail: document.querySelector('[data-rail="voice"]').className }`),
      (v) => v.clock >= "00:02",
      15_000,
    );
    expect(recording.rail).toContain("orv-activitybar__btn--rec");
    expect(await js<string>(`return document.querySelector(".orv-voice__error")?.textContent ?? ""`)).toBe("");
    expect(await press("Stop")).toBe(true);
    const locations = await until(
      () => js<string[]>(`return [...document.querySelectorAll(".orv-voice select option")].map((o) => o.value)`),
      (v) => v.length > 0,
    );
    expect(locations.slice(0, 2)).toEqual(["Daily", "Projects"]);
    expect(await press("Save voice note")).toBe(true);

    const files = await until(daily, (f) => f.length === 2, 15_000);
    const audio = files.find((f) => !f.endsWith(".md"))!;
    expect(audio).toMatch(/^voice-\d{8}-\d{6}\.(m4a|ogg|webm|wav|mp3)$/);
    expect(statSync(join(notes, "Daily", audio)).size).toBeGreaterThan(0);
    const note = files.find((f) => f.endsWith(".md"))!;
    expect(note).toBe(audio.replace(/\.[a-z0-9]+$/, ".md"));
    expect(readFileSync(join(notes, "Daily", note), "utf8")).toContain(`🎙 [${audio}](Daily/${audio})\n`);
    const opened = await until(
      () => js<boolean>(`return !!document.querySelector('.orv-page[data-path="Daily/${note}"]')`),
      (v) => v,
    );
    expect(opened).toBe(true);
    expect(await js<boolean>(`return !!document.querySelector(".orv-voice")`)).toBe(false);
  });
});
