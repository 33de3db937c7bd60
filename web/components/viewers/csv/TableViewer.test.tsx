import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { reactRoot } from "@/components/testing";
import { bytesToBase64 } from "@/lib/workspace";

import type { KindViewerProps } from "../types";
import { TableViewer } from "./TableViewer";

afterEach(() => vi.useRealTimers());
const view = reactRoot();
const render = view.render;

const $ = <T extends Element = HTMLElement>(sel: string) => view.host.querySelector<T>(sel);
const cells = () => [...view.host.querySelectorAll("tr")].map((tr) => [...tr.children].map((c) => c.textContent));

function viewer(name: string, text: string, props: Partial<KindViewerProps> = {}) {
  const data = { base64: bytesToBase64(new TextEncoder().encode(text)), mime: "text/csv" };
  return <TableViewer entry={{ relPath: name, name, kind: "csv" }} root="/ws" data={data} text={text} editable={false} {...props} />;
}

describe("the table viewer", () => {
  it("heads the table with the first row, numbers the others and fills short rows", async () => {
    await render(viewer("a.csv", 'name,note\r\nAnn,"says ""hi"""\r\nBo\r\n'));
    expect(cells()).toEqual([
      ["#", "name", "note"],
      ["1", "Ann", 'says "hi"'],
      ["2", "Bo", ""],
    ]);
    await render(viewer("b.tsv", "x\ty,z\n1\t2"));
    expect(cells()).toEqual([
      ["#", "x", "y,z"],
      ["1", "1", "2"],
    ]);
    await render(viewer("empty.csv", ""));
    expect($(".orv-fv__empty")?.textContent).toBe("Empty file");
  });

  it("gets Table and Edit tabs only when editable with a save handler", async () => {
    await render(viewer("a.csv", "a\n1", { editable: true }));
    expect($('[role="tablist"]')).toBeNull();
    await render(viewer("a.csv", "a\n1", { editable: false, onSaveText: () => {} }));
    expect($('[role="tablist"]')).toBeNull();
    await render(viewer("a.csv", "a\n1", { editable: true, onSaveText: () => {} }));
    expect([...view.host.querySelectorAll('[role="tab"]')].map((b) => [b.textContent, b.getAttribute("aria-selected")])).toEqual([
      ["Table", "true"],
      ["Edit", "false"],
    ]);
  });
});

describe("editing a table's text", () => {
  const area = () => $<HTMLTextAreaElement>("textarea.orv-fv__csvedit")!;
  const tab = (label: string) => [...view.host.querySelectorAll<HTMLElement>('[role="tab"]')].find((b) => b.textContent === label)!;
  async function type(text: string) {
    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!.call(area(), text);
      area().dispatchEvent(new Event("input", { bubbles: true }));
    });
  }
  const wait = (ms: number) => act(async () => void vi.advanceTimersByTime(ms));

  async function edit(text: string) {
    vi.useFakeTimers();
    const saves: string[] = [];
    const dirty: boolean[] = [];
    const props = { editable: true, onSaveText: (t: string) => void saves.push(t), onDirtyChange: (d: boolean) => void dirty.push(d) };
    await render(viewer("a.csv", text, props));
    await act(async () => tab("Edit").click());
    return { saves, dirty, props };
  }

  it("keeps the file's CR LF line ends through an edit and its save", async () => {
    const { saves } = await edit("name,score\r\nAnn,1\r\nBo,2\r\n");
    // the text area shows LF (as every text area does) and hands back LF
    await type("name,score\nAnn,1\nBo,3\nCy,4\n");
    await wait(800);
    expect(saves).toEqual(["name,score\r\nAnn,1\r\nBo,3\r\nCy,4\r\n"]);
    await act(async () => tab("Table").click());
    expect(cells().slice(1)).toEqual([
      ["1", "Ann", "1"],
      ["2", "Bo", "3"],
      ["3", "Cy", "4"],
    ]);
  });

  it("saves the whole text 800 ms after the last keystroke and is dirty meanwhile", async () => {
    const { saves, dirty } = await edit("a,b\n1,2\n");
    expect(area().getAttribute("spellcheck")).toBe("false");
    expect(area().value).toBe("a,b\n1,2\n");
    await type("a,b\n1,2\n3");
    await wait(500);
    await type("a,b\n1,2\n3,4");
    await wait(799);
    expect([saves, dirty]).toEqual([[], [true]]);
    await wait(1);
    expect([saves, dirty]).toEqual([["a,b\n1,2\n3,4"], [true, false]]);
    // the table shows what was typed
    await act(async () => tab("Table").click());
    expect(cells().at(-1)).toEqual(["2", "3", "4"]);
  });

  it("ignores the echo of its own save, keeps unsaved typing over outside text, and takes outside text when clean", async () => {
    const { saves, props } = await edit("a\n");
    await type("a\nmine");
    await wait(800);
    await type("a\nmine, more");
    // the host reads the file again after the save: its text comes back while typing goes on
    await render(viewer("a.csv", "a\nmine", props));
    expect(area().value).toBe("a\nmine, more");
    // someone else's text arrives while changes are unsaved: they stay
    await render(viewer("a.csv", "a\ntheirs", props));
    expect(area().value).toBe("a\nmine, more");
    await wait(800);
    expect(saves).toEqual(["a\nmine", "a\nmine, more"]);
    await render(viewer("a.csv", "a\nmine, more", props));
    await render(viewer("a.csv", "a\nchanged on disk", props));
    expect(area().value).toBe("a\nchanged on disk");
  });

  it("saves pending changes when it closes", async () => {
    const { saves } = await edit("a\n");
    await type("a\nlast");
    view.unmount();
    expect(saves).toEqual(["a\nlast"]);
  });
});
