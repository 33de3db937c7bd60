import { act, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { I18nProvider } from "@/components/i18n";
import { installFakeShell } from "@/lib/client/testing";

import { useI18n } from "./context";
import { currentLang, reloadLangForTest, setLang } from "./language";

function Probe() {
  const { lang, t } = useI18n();
  return <p data-testid="p">{`${lang}:${t("common.cancel")}`}</p>;
}

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
let root: Root | null = null;
async function render(node: ReactNode) {
  const el = document.createElement("div");
  document.body.append(el);
  root = createRoot(el);
  await act(async () => root!.render(node));
}
const text = () => document.querySelector('[data-testid="p"]')?.textContent;

beforeEach(() => {
  localStorage.clear();
  reloadLangForTest();
});
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  document.body.innerHTML = "";
  delete window.__ORVANE__;
});

describe("UI language", () => {
  it.each([
    [null, "en"],
    ["fr", "en"],
    ["ko-KR", "en"],
    ["ko", "ko"],
  ])("stored %s reads as %s at load", (stored, lang) => {
    if (stored) localStorage.setItem("orvane:lang", stored);
    reloadLangForTest();
    expect(currentLang()).toBe(lang);
  });

  it("switches on another window's change and tells the desktop each time", async () => {
    const fake = installFakeShell();
    await render(
      <I18nProvider>
        <Probe />
      </I18nProvider>,
    );
    expect(text()).toBe("en:Cancel");
    localStorage.setItem("orvane:lang", "ja");
    await act(async () => {
      window.dispatchEvent(new StorageEvent("storage", { key: "orvane:lang", newValue: "ja" }));
    });
    expect(text()).toBe("ja:キャンセル");
    expect(document.documentElement.lang).toBe("ja");
    await act(async () => setLang("ko"));
    expect(localStorage.getItem("orvane:lang")).toBe("ko");
    expect(fake.calls.map((c) => [c.cmd, c.args])).toEqual([
      ["set_ui_lang", { lang: "en" }],
      ["set_ui_lang", { lang: "ja" }],
      ["set_ui_lang", { lang: "ko" }],
    ]);
  });

  it("gives English outside any provider", async () => {
    setLang("ko");
    await render(<Probe />);
    expect(text()).toBe("en:Cancel");
  });
});
