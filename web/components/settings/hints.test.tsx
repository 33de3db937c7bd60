import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { I18nProvider } from "@/components/i18n";
import { contributeModels } from "@/components/models";
import { contributeVoice } from "@/components/voice";
import { installFakeShell } from "@/lib/client/testing";
import { type Lang, setLang } from "@/lib/i18n";

import { contributeSettings } from "./contribute";
import { SettingsModal } from "./SettingsModal";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLDivElement;
let root: Root;
let uncontribute: () => void;
let unsections: Array<() => void>;

beforeEach(() => {
  localStorage.clear();
  uncontribute = contributeSettings();
  // the local-model and transcription tabs come from their own features
  unsections = [contributeModels(), contributeVoice()];
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
  uncontribute();
  unsections.forEach((off) => off());
  setLang("en");
  delete window.__ORVANE__;
});

async function renderSettings(lang: Lang, desktop: boolean) {
  if (desktop) installFakeShell();
  setLang(lang);
  await act(async () =>
    root.render(
      <I18nProvider>
        <SettingsModal root="/w/Notes" isDesktop={desktop} onClose={() => {}} />
      </I18nProvider>,
    ),
  );
}

const section = (id: string) => container.querySelector(`[data-section="${id}"]`) ?? container;

describe("the settings dialog's hints and marks", () => {
  it.each([
    ["en", false],
    ["ko", false],
    ["ja", true],
  ] as const)("render their markup as markup, never as text (%s, desktop %s)", async (lang, desktop) => {
    await renderSettings(lang, desktop);
    expect(container.textContent).not.toMatch(/<\/?(strong|code|br)\b/);
    // Linux words: no tab names the other platform's system, services or folders
    expect(container.textContent).not.toMatch(/\b(?:macOS|Mac|Apple|iCloud)\b/);
    // The ten hints of the automation, developer and local model tabs each show their emphasis.
    expect(container.querySelectorAll(".orv-settings__hint strong, .orv-settings__warn strong").length).toBeGreaterThanOrEqual(desktop ? 11 : 12);
    // the show/hide toggles of the masked fields are drawn, not emoji that need a colour font
    const toggles = [...container.querySelectorAll(".orv-settings__masked button")];
    expect(toggles.length).toBeGreaterThan(0);
    expect(toggles.every((b) => b.querySelector("svg") && b.textContent === "")).toBe(true);
  });

  it.each([false, true])("the local model tab says off the desktop what needs it, and names no other platform (desktop %s)", async (desktop) => {
    await renderSettings("en", desktop);
    const text = section("local").textContent ?? "";
    expect(text).toContain("Local LLM (mlx-vlm)");
    if (desktop) expect(text).not.toContain("only work in the desktop app");
    else expect(text).toContain("only work in the desktop app");
    expect(text).not.toMatch(/\b(?:Mac|Apple|Metal)\b/);
  });
});
