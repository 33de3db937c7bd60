import { EditorView } from "@codemirror/view";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";

import { highlightCode } from "@/lib/viewers";
import { fileKindOf } from "@/lib/workspace";

import type { KindViewerProps } from "../types";
import { CodeViewer } from "./CodeViewer";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;
let host: HTMLElement | undefined;

function mount(relPath: string, text: string, props: Partial<KindViewerProps> = {}) {
  host ??= document.body.appendChild(document.createElement("div"));
  root ??= createRoot(host);
  const name = relPath.split("/").pop()!;
  act(() =>
    root!.render(
      <CodeViewer
        entry={{ relPath, name, kind: fileKindOf(relPath) }}
        root="/ws"
        data={{ base64: "", mime: "text/plain" }}
        text={text}
        editable={false}
        {...props}
      />,
    ),
  );
}

afterEach(() => {
  act(() => root?.unmount());
  root = null;
  host?.remove();
  host = undefined;
});

describe("CodeViewer", () => {
  it("edits an editable file with a save handler", () => {
    mount("src/main.ts", "const a = 1;\n", { editable: true, onSaveText: vi.fn() });
    expect(host!.querySelector(".cm-editor .cm-content")?.textContent).toBe("const a = 1;");
    expect(host!.querySelector("pre")).toBeNull();
  });

  it("saves a file's pending changes to that file when another file takes its place", () => {
    vi.useFakeTimers();
    const saveA = vi.fn();
    const saveB = vi.fn();
    mount("a.ts", "a", { editable: true, onSaveText: saveA });
    const view = EditorView.findFromDOM(host!.querySelector(".cm-editor") as HTMLElement)!;
    act(() => view.dispatch({ changes: { from: 1, insert: "!" }, userEvent: "input.type" }));
    mount("b.ts", "b", { editable: true, onSaveText: saveB });
    expect(saveA.mock.calls).toEqual([["a!"]]);
    expect(host!.querySelector(".cm-content")?.textContent).toBe("b");
    act(() => vi.advanceTimersByTime(2000));
    expect(saveB).not.toHaveBeenCalled();
    vi.useRealTimers();
  });

  // read-only: the host did not allow editing, or gave nothing to save with
  it.each([
    ["not editable", {}],
    ["no save handler", { editable: true }],
  ])("shows the text coloured when %s", async (_, props) => {
    mount("src/main.ts", "export const answer = 42;\n", props);
    const code = host!.querySelector("pre.orv-fv__code > code")!;
    expect(code.textContent).toBe("export const answer = 42;\n");
    await vi.waitFor(() => expect(code.querySelector(".hljs-keyword")?.textContent).toBe("export"));
    expect(code.textContent).toBe("export const answer = 42;\n");
    expect(host!.querySelector(".cm-editor")).toBeNull();
  });

  it("shows markup in the text as text", async () => {
    mount("page.xml", '<a href="x">&amp;<script>alert(1)</script></a>\n');
    const code = host!.querySelector("pre > code")!;
    await vi.waitFor(() => expect(code.querySelector(".hljs-tag")).not.toBeNull());
    expect(code.textContent).toBe('<a href="x">&amp;<script>alert(1)</script></a>\n');
    expect(code.querySelector("script, a")).toBeNull();
  });

  it("leaves a text file plain", async () => {
    mount(".env.local", "KEY=value # not code\n");
    await act(() => highlightCode("", "plaintext")); // highlight.js has loaded and answered
    expect(host!.querySelector("pre > code")!.textContent).toBe("KEY=value # not code\n");
    expect(host!.querySelector("pre span")).toBeNull();
  });
});
