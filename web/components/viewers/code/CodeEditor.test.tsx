import { language as languageFacet } from "@codemirror/language";
import { EditorView } from "@codemirror/view";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { CodeEditor, type CodeEditorProps } from "./CodeEditor";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;
let host: HTMLElement;

function mount(props: Partial<CodeEditorProps> & { value: string }) {
  const onSave = vi.fn<(text: string) => Promise<void> | void>();
  const onDirtyChange = vi.fn<(dirty: boolean) => void>();
  host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
  const render = (next: Partial<CodeEditorProps>) =>
    act(() => root!.render(<CodeEditor onSave={onSave} onDirtyChange={onDirtyChange} {...props} {...next} />));
  render({});
  return { onSave, onDirtyChange, render };
}

const view = () => EditorView.findFromDOM(host.querySelector(".cm-editor") as HTMLElement)!;
const text = () => view().state.doc.toString();
/** Types at the end of the text, as a user's key would. */
const type = (s: string) => act(() => view().dispatch({ changes: { from: view().state.doc.length, insert: s }, userEvent: "input.type" }));
const wait = (ms: number) => act(() => vi.advanceTimersByTime(ms));

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  act(() => root?.unmount());
  root = null;
  host.remove();
  vi.useRealTimers();
});

describe("saving", () => {
  it("saves the whole text a pause after the last change, each change restarting the pause", () => {
    const { onSave, onDirtyChange } = mount({ value: "let a = 1;" });
    type("\n");
    expect(onDirtyChange).toHaveBeenLastCalledWith(true);
    wait(500);
    type("b");
    wait(700);
    expect(onSave).not.toHaveBeenCalled();
    wait(100);
    expect(onSave.mock.calls).toEqual([["let a = 1;\nb"]]);
    expect(onDirtyChange.mock.calls).toEqual([[true], [false]]);
  });

  it("waits the given pause", () => {
    const { onSave } = mount({ value: "", debounceMs: 200 });
    type("x");
    wait(199);
    expect(onSave).not.toHaveBeenCalled();
    wait(1);
    expect(onSave).toHaveBeenCalledWith("x");
  });

  it("saves what was typed within the pause when it closes", () => {
    const { onSave } = mount({ value: "a" });
    type("b");
    act(() => root!.unmount());
    root = null;
    expect(onSave.mock.calls).toEqual([["ab"]]);
    wait(1000);
    expect(onSave).toHaveBeenCalledTimes(1);
  });

  it("keeps the text unsaved when its save fails, so that an outside text does not replace it", async () => {
    const { onSave, onDirtyChange, render } = mount({ value: "a" });
    onSave.mockRejectedValueOnce(new Error("disk full"));
    type("b");
    wait(800);
    await act(async () => {});
    expect(onDirtyChange.mock.calls).toEqual([[true], [false], [true]]);
    render({ value: "from elsewhere" });
    expect(text()).toBe("ab");
    type("c");
    wait(800);
    expect(onSave).toHaveBeenLastCalledWith("abc");
  });
});

describe("a value from outside", () => {
  it("that echoes the editor's own save leaves the typing since then in place, and it is saved in turn", () => {
    const { onSave, onDirtyChange, render } = mount({ value: "one" });
    type(" two");
    wait(800);
    expect(onSave).toHaveBeenLastCalledWith("one two");
    type(" three"); // typed while the host reads the file back
    render({ value: "one two" }); // the host's refresh after the save
    expect(text()).toBe("one two three");
    wait(800);
    expect(onSave).toHaveBeenLastCalledWith("one two three");
    render({ value: "one two three" });
    expect(text()).toBe("one two three");
    expect(onSave).toHaveBeenCalledTimes(2);
    expect(onDirtyChange).toHaveBeenLastCalledWith(false);
  });

  it("that echoes the save after the typing stopped changes nothing", () => {
    const { onSave, onDirtyChange, render } = mount({ value: "one" });
    type("!");
    wait(800);
    render({ value: "one!" });
    expect(text()).toBe("one!");
    wait(2000);
    expect(onSave).toHaveBeenCalledTimes(1);
    expect(onDirtyChange.mock.calls).toEqual([[true], [false]]);
  });

  it("does not replace unsaved changes, which are saved at their time", () => {
    const { onSave, render } = mount({ value: "mine" });
    type(" typed");
    render({ value: "changed elsewhere" });
    expect(text()).toBe("mine typed");
    wait(800);
    expect(onSave.mock.calls).toEqual([["mine typed"]]);
  });

  it("that is new replaces a clean text in one outside update: nothing is saved and dirty stays clear", () => {
    const { onSave, onDirtyChange, render } = mount({ value: "first" });
    render({ value: "second\nline" });
    expect(text()).toBe("second\nline");
    wait(2000);
    expect(onSave).not.toHaveBeenCalled();
    expect(onDirtyChange).not.toHaveBeenCalled();
    // the text received is known: handing it again changes nothing, and typing saves on top of it
    render({ value: "second\nline" });
    type("!");
    wait(800);
    expect(onSave.mock.calls).toEqual([["second\nline!"]]);
  });

  it("after a save replaces the text when it is neither the saved nor the received one", () => {
    const { onSave, render } = mount({ value: "a" });
    type("b");
    wait(800);
    render({ value: "ab" });
    render({ value: "rewritten by another program" });
    expect(text()).toBe("rewritten by another program");
    wait(2000);
    expect(onSave).toHaveBeenCalledTimes(1);
  });
});

describe("language", () => {
  // a name loads its support; a mix-up between the stream modes would show here
  it.each([
    ["typescript", "typescript"],
    ["javascript", "javascript"],
    ["html", "html"],
    ["json", "json"],
    ["python", "python"],
    ["rust", "rust"],
    ["go", "go"],
    ["ruby", "ruby"],
    ["java", "java"],
    ["kotlin", "kotlin"],
    ["scala", "scala"],
    ["dart", "dart"],
    ["swift", "swift"],
    ["c", "c"],
    ["cpp", "cpp"],
    ["csharp", "csharp"],
    ["bash", "shell"],
    ["yaml", "yaml"],
    ["ini", "properties"],
    ["sql", "sql"],
    ["css", "css"],
    ["scss", "scss"],
    ["less", "less"],
    ["xml", "xml"],
    ["dockerfile", "dockerfile"],
    ["lua", "lua"],
    ["r", "r"],
  ])("%s edits as %s", async (name, parser) => {
    vi.useRealTimers();
    mount({ value: "x", language: name });
    await vi.waitFor(() => expect(view().state.facet(languageFacet)?.name).toBe(parser));
  });

  it.each(["php", "graphql", "makefile", "plaintext"])("%s edits as plain text", async (name) => {
    vi.useRealTimers();
    mount({ value: "x", language: name });
    await new Promise((r) => setTimeout(r, 50));
    expect(view().state.facet(languageFacet)).toBeNull();
  });
});
