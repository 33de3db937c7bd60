import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, expect, it } from "vitest";

import { I18nProvider } from "@/components/i18n";
import { setLang } from "@/lib/i18n";
import { clearFailingPush, reportFailingPush } from "@/lib/workspace/sync";

import { StatusBar } from "./statusbar";
import { syncFailedItem } from "./syncNotice";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;
let host: HTMLElement | null = null;
afterEach(() => {
  act(() => root?.unmount());
  host?.remove();
  root = host = null;
  act(() => setLang("en"));
  localStorage.clear();
});

it("shows the failed pushes' notice in the bar, also in a browser, in the user's language, until they succeed", () => {
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
  act(() =>
    root!.render(
      <I18nProvider>
        <StatusBar root="/w" isDesktop={false} items={[syncFailedItem as never]} />
      </I18nProvider>,
    ),
  );
  expect(host.innerHTML).toBe("");

  act(() => {
    reportFailingPush("/w", ".orvane/favorites.json");
    reportFailingPush("/w", ".orvane/comments.json");
  });
  const chip = () => host!.querySelector(".orv-statusbar__syncFailed");
  expect(chip()?.textContent).toBe("⚠ Not saved to the workspace folder");
  expect(chip()?.getAttribute("title")).toBe(
    "Could not write .orvane/favorites.json, .orvane/comments.json. Your changes stay on this device, and saving is retried.",
  );
  act(() => setLang("ko"));
  expect(chip()?.textContent).toBe("⚠ 워크스페이스 폴더에 저장되지 않음");
  act(() => setLang("ja"));
  expect(chip()?.textContent).toBe("⚠ ワークスペースフォルダーに保存されていません");

  act(() => clearFailingPush("/w", ".orvane/favorites.json"));
  expect(chip()?.getAttribute("title")).toContain(".orvane/comments.json");
  act(() => clearFailingPush("/w", ".orvane/comments.json"));
  expect(host.innerHTML).toBe("");
});
