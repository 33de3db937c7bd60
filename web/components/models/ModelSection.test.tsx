import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { I18nProvider } from "@/components/i18n";
import { installFakeShell } from "@/lib/client/testing";
import { MLX_KEY } from "@/lib/settings";

import { ModelSection } from "./ModelSection";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const QWEN = "mlx-community/Qwen2.5-7B-Instruct-4bit";
let container: HTMLDivElement;
let root: Root;

beforeEach(() => {
  localStorage.clear();
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
  delete window.__ORVANE__;
});

/** The fake back end: one cached model, a provisioned runtime, a server that answers its start. */
function backEnd() {
  return installFakeShell(async (cmd) => {
    if (cmd === "mlx_list_models") return [{ repoId: QWEN, path: `/hub/models--${QWEN.replace("/", "--")}`, sizeBytes: 4_500_000_000 }];
    if (cmd === "mlx_runtime_status") return { uvAvailable: true, provisioned: true, pythonPath: "/d/mlx-runtime/venv/bin/python" };
    if (cmd === "mlx_serve_status") return { state: "stopped" };
    if (cmd === "mlx_serve_start") return { state: "starting", model: QWEN, port: 8000, pid: 42, message: "서버를 시작하는 중입니다… (모델 로딩에 수 분이 걸릴 수 있습니다)" };
    return null;
  });
}

async function render() {
  await act(async () =>
    root.render(
      <I18nProvider>
        <ModelSection root="/w" isDesktop goTo={() => {}} />
      </I18nProvider>,
    ),
  );
}

const button = (text: string) => [...container.querySelectorAll("button")].find((b) => b.textContent?.includes(text))!;
const click = (el: Element) => act(async () => void (el as HTMLElement).click());
const serverText = () => container.querySelector(".orv-models__server")!.textContent ?? "";

describe("the local-model section", () => {
  it("selects a cached recommended model without downloading it, and downloads one that is not", async () => {
    const shell = backEnd();
    await render();
    expect(container.textContent).toContain("MLX runtime installed");
    expect(container.textContent).toContain("4.2 GB");
    await click(container.querySelector(`button[data-repo="${QWEN}"]`)!);
    expect(JSON.parse(localStorage.getItem(MLX_KEY)!)).toMatchObject({ selectedModel: QWEN, engine: "lm" });
    expect(shell.calls.some((c) => c.cmd === "mlx_download")).toBe(false);
    await click(container.querySelector('button[data-repo="mlx-community/Qwen2-VL-2B-Instruct-4bit"]')!);
    expect(JSON.parse(localStorage.getItem(MLX_KEY)!)).toMatchObject({ selectedModel: "mlx-community/Qwen2-VL-2B-Instruct-4bit", engine: "vlm" });
    expect(shell.calls.filter((c) => c.cmd === "mlx_download")).toEqual([{ cmd: "mlx_download", args: { repoId: "mlx-community/Qwen2-VL-2B-Instruct-4bit" } }]);
  });

  it("after a stop shows whichever came last: the stop's \"stopped\" or the watcher's event", async () => {
    localStorage.setItem(MLX_KEY, JSON.stringify({ selectedModel: QWEN, extraArgs: "--max-tokens 2048" }));
    const shell = backEnd();
    await render();
    await click(button("Start server"));
    expect(shell.calls.find((c) => c.cmd === "mlx_serve_start")?.args).toEqual({
      model: QWEN,
      host: "127.0.0.1",
      port: 8000,
      pythonPath: "",
      engine: "lm",
      extraArgs: "--max-tokens 2048",
    });
    expect(serverText()).toContain("Server Starting…");
    await act(async () => void shell.emit("mlx://server", { state: "running", model: QWEN, port: 8000, pid: 42, message: "서버 실행 중" }));
    expect(serverText()).toContain("Server Running");
    await click(button("Stop"));
    expect(serverText()).toContain("Server Stopped");
    await act(async () => void shell.emit("mlx://server", { state: "error", model: QWEN, port: 8000, message: "서버가 비정상 종료되었습니다 (exit None)." }));
    expect(serverText()).toContain("Server Error");
    expect(serverText()).toContain("서버가 비정상 종료되었습니다 (exit None).");
    expect(button("Start server").disabled).toBe(false);
  });

  it("offers no example flag that runs downloaded code", async () => {
    backEnd();
    await render();
    await click(button("Advanced settings"));
    const extra = [...container.querySelectorAll("input")].find((i) => i.placeholder.startsWith("--"))!;
    expect(extra.placeholder).toBe("--max-tokens 2048");
  });
});
