// A voice note in the real application: recorded from WebKit's mock microphone (the shell grants
// the microphone to its own pages; WebKit records through GStreamer), stopped, and saved into the
// workspace's Daily folder with the note that links it, which then opens. The note's player makes
// minutes of the recording: transcribed by a stand-in whisper-cli on PATH (it checks the 16 kHz
// WAV the back end converted), written by the fake OpenAI-style provider on 127.0.0.1 with the
// transcript marked as data, saved beside the recording and opened.
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { startFakeAi, type FakeAi } from "../fake-ai.mjs";
import { openFolder } from "./steps";
import { until, useApp } from "./webdriver";

const base = mkdtempSync(join(tmpdir(), "orvane-desktop-voice-"));
const notes = join(base, "notes");
const bin = join(base, "bin");
const whisperLog = join(base, "whisper.log");
mkdirSync(join(notes, "Projects"), { recursive: true });
mkdirSync(bin);
writeFileSync(join(notes, "Welcome.md"), "Hello\n");
writeFileSync(join(base, "ggml-base.bin"), "model");
symlinkSync(fileURLToPath(new URL("../../../src/transcribe/testdata/fake_whisper_cli", import.meta.url)), join(bin, "whisper-cli"));

const daily = () => {
  try {
    return readdirSync(join(notes, "Daily")).filter((f) => !f.startsWith(".")).sort();
  } catch {
    return [];
  }
};

const root = notes.normalize("NFC");

describe("a voice note in the application", () => {
  const app = useApp({
    PATH: `${bin}:${process.env.PATH}`,
    ORVANE_WHISPER_MODEL: join(base, "ggml-base.bin"),
    FAKE_WHISPER_LOG: whisperLog,
    FAKE_WHISPER_TEXT: "  Ann will send the launch plan on Friday. \n",
  });
  let fake: FakeAi;
  beforeAll(async () => {
    fake = await startFakeAi();
    fake.answerWith(() => ({ text: "```html\n<!doctype html><html><body><h1>Launch sync</h1><p>Ann sends the plan on Friday.</p></body></html>\n```" }));
  });
  afterAll(async () => {
    await fake?.stop();
    rmSync(base, { recursive: true, force: true });
  });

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
    await openFolder(s, notes, {
      shows: '.orv-page[data-path="Welcome.md"]',
      storage: {
        "orvane:service-addresses": JSON.stringify({ openaiApi: fake.url }),
        // the master agent's cycle would ask the same model in the background: only the minutes are counted here
        [`orvane:workspace-settings:${root}`]: JSON.stringify({ masterAgentEnabled: false }),
        [`orvane:ai-settings:${root}`]: JSON.stringify({
          profiles: [{ id: "default", name: "GPT", provider: "openai", apiKey: "sk-fake", model: "gpt-4o-mini" }],
          selectedId: "default",
        }),
      },
    });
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
  
    // minutes from the note's player: the recording transcribed, then written up and opened
    expect(
      await until(
        () => js<boolean>(`const b = document.querySelector(".orv-editor .orv-audio-embed__btn"); if (b) b.click(); return !!b;`),
        (v) => v,
        15_000,
      ),
    ).toBe(true);
    const minutes = `Daily/${audio.replace(/\.[a-z0-9]+$/, "")}-회의록.html`;
    const shown = await until(
      () => js<boolean>(`return !!document.querySelector('.orv-page--active[data-path="' + arguments[0] + '"]')`, [minutes]),
      (v) => v,
      30_000,
    );
    expect(shown).toBe(true);
    expect(readFileSync(join(notes, minutes), "utf8")).toContain("<h1>Launch sync</h1>");
    const heard = JSON.parse(readFileSync(whisperLog, "utf8").trim().split("\n")[0]) as { wav: { rate: number; channels: number }; peak: number };
    expect(heard.wav).toMatchObject({ rate: 16000, channels: 1 });
    const asked = fake.requests.filter((r) => r.path === "/v1/chat/completions");
    expect(asked).toHaveLength(1);
    // the transcript reaches the model as data inside its own tags
    expect(JSON.stringify(asked[0].body)).toMatch(/<transcript>[^]*Ann will send the launch plan on Friday\.[^]*<\/transcript>/);
  }, 90_000);
});
