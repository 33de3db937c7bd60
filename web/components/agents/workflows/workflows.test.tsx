import { act } from "react";
import { beforeEach, describe, expect, it } from "vitest";

import { addMember, addProposedMembers, addWorkflow, provideHubProfiles, readWorkflows, setWorkflowExportFiles } from "@/lib/agents";

import { reactRoot } from "@/components/testing";
import { SECTION_VIEWS } from "../AgentHub";
import { WorkflowsSection } from "./WorkflowsSection";

const ROOT = "/home/u/Notes";
const view = reactRoot();
const $ = <T extends Element = HTMLElement>(sel: string) => view.host.querySelector<T>(sel);

/** The drawing's current pan and zoom, read from its transform. */
function viewOf(): { tx: number; ty: number; z: number } {
  const g = $("svg.orv-wf__canvas > g")!;
  const m = /translate\(([-\d.e]+),([-\d.e]+)\) scale\(([-\d.e]+)\)/.exec(g.getAttribute("transform")!)!;
  return { tx: Number(m[1]), ty: Number(m[2]), z: Number(m[3]) };
}

/** The client point of a drawing point. */
function client(x: number, y: number) {
  const v = viewOf();
  return { clientX: x * v.z + v.tx, clientY: y * v.z + v.ty };
}

/** The drawing point of a box's centre (its translate plus half its size). */
function centreOf(id: string) {
  const m = /translate\(([-\d.]+),([-\d.]+)\)/.exec($(`[data-node="${id}"]`)!.getAttribute("transform")!)!;
  return { x: Number(m[1]) + 75, y: Number(m[2]) + 24 };
}

const pointer = (el: Element, type: string, at: { clientX: number; clientY: number }) =>
  act(() => void el.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, button: 0, ...at })));

function setValue(el: HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement, value: string) {
  const proto =
    el instanceof HTMLSelectElement
      ? HTMLSelectElement.prototype
      : el instanceof HTMLTextAreaElement
        ? HTMLTextAreaElement.prototype
        : HTMLInputElement.prototype;
  act(() => {
    Object.getOwnPropertyDescriptor(proto, "value")!.set!.call(el, value);
    el.dispatchEvent(new Event(el instanceof HTMLSelectElement ? "change" : "input", { bubbles: true }));
  });
}

const stored = () => readWorkflows(ROOT)[0];

beforeEach(() => {
  localStorage.clear();
  setWorkflowExportFiles(() => null);
});

describe("the workflow editor", () => {
  it("is one of the hub's sections", () => {
    expect(SECTION_VIEWS.workflow).toBe(WorkflowsSection);
  });

  it("stores a dragged box's position, with the others kept where they were drawn", async () => {
    addWorkflow(ROOT, { name: "Flow", diagram: "flowchart TD\n  A[Start] --> B[End]" });
    await view.render(<WorkflowsSection root={ROOT} isDesktop={false} />);
    const before = centreOf("A");
    const b = centreOf("B");
    const svg = $("svg.orv-wf__canvas")!;
    pointer($('[data-node="A"]')!, "pointerdown", client(before.x, before.y));
    pointer(svg, "pointermove", client(before.x + 60, before.y + 10));
    pointer(svg, "pointermove", client(before.x + 100, before.y + 50));
    pointer(svg, "pointerup", client(before.x + 100, before.y + 50));
    const layout = stored().layout!;
    expect(layout.A.x).toBeCloseTo(before.x + 100 - 75, 0);
    expect(layout.A.y).toBeCloseTo(before.y + 50 - 24, 0);
    expect(layout.B).toEqual({ x: b.x - 75, y: b.y - 24 });
    // the diagram itself is untouched by a move
    expect(stored().diagram).toBe("flowchart TD\n  A[Start] --> B[End]");
  });

  it("connects two boxes by their ●, and the connection's connector and label rewrite the Mermaid text", async () => {
    addWorkflow(ROOT, { name: "Flow", diagram: "flowchart LR\n  A[Start]\n  B[Check]" });
    await view.render(<WorkflowsSection root={ROOT} isDesktop={false} />);
    const svg = $("svg.orv-wf__canvas")!;
    const a = centreOf("A");
    const b = centreOf("B");
    pointer($('[data-handle="A"]')!, "pointerdown", client(a.x + 75, a.y));
    pointer(svg, "pointermove", client(b.x - 20, b.y));
    // the draft line follows the pointer; nothing is written yet
    expect($(".orv-wf__draft")).not.toBeNull();
    expect(stored().diagram).not.toContain("-->");
    pointer(svg, "pointerup", client(b.x, b.y));
    expect(stored().diagram).toBe("flowchart LR\n  A[Start]\n  B[Check]\n  A --> B");

    const props = $('[data-edge-props="0"]')!;
    setValue(props.querySelector("select")!, "dotted");
    const label = props.querySelector("input")!;
    setValue(label, "ok");
    act(() => void label.dispatchEvent(new FocusEvent("focusout", { bubbles: true })));
    expect(stored().diagram).toBe("flowchart LR\n  A[Start]\n  B[Check]\n  A -.->|ok| B");
    expect($('[data-edge="0"]')!.getAttribute("class")).toContain("orv-wf__edge--dotted");

    // a connection dropped on empty space or on its own box adds nothing
    pointer($('[data-handle="B"]')!, "pointerdown", client(b.x + 75, b.y));
    pointer(svg, "pointerup", client(b.x, b.y + 400));
    pointer($('[data-handle="B"]')!, "pointerdown", client(b.x + 75, b.y));
    pointer(svg, "pointerup", client(b.x, b.y));
    expect(stored().diagram.split("\n")).toHaveLength(4);
  });

  it("connects two steps from the form without the pointer", async () => {
    addWorkflow(ROOT, { name: "Flow", diagram: "flowchart TD\n  A[Ask]\n  B{Fine?}" });
    await view.render(<WorkflowsSection root={ROOT} isDesktop={false} />);
    const form = $('form[aria-label="Add connection"]')!;
    const add = form.querySelector<HTMLButtonElement>('button[type="submit"]')!;
    expect(add.disabled).toBe(true);
    setValue(form.querySelector<HTMLSelectElement>('select[aria-label="From"]')!, "A");
    setValue(form.querySelector<HTMLSelectElement>('select[aria-label="To"]')!, "B");
    setValue(form.querySelector<HTMLSelectElement>('select[aria-label="Connector"]')!, "thick");
    setValue(form.querySelector<HTMLInputElement>('input[aria-label="Label (optional)"]')!, "yes|no");
    act(() => add.click());
    expect(stored().diagram).toBe("flowchart TD\n  A[Ask]\n  B{Fine?}\n  A ==>|yes/no| B");
    // the new connection is the one being edited
    expect($('[data-edge-props="0"]')).not.toBeNull();
  });

  it("adds a step where empty space is double-clicked, and Delete removes it with what was stored for it", async () => {
    addWorkflow(ROOT, { name: "Flow", diagram: "flowchart TD\n  A[Start] --> B[End]" });
    await view.render(<WorkflowsSection root={ROOT} isDesktop={false} />);
    const svg = $("svg.orv-wf__canvas")!;
    const a = centreOf("A");
    // on a box: nothing added
    act(() => void svg.dispatchEvent(new MouseEvent("dblclick", { bubbles: true, ...client(a.x, a.y) })));
    expect(stored().diagram).toBe("flowchart TD\n  A[Start] --> B[End]");
    act(() => void svg.dispatchEvent(new MouseEvent("dblclick", { bubbles: true, ...client(a.x + 400, a.y) })));
    expect(stored().diagram).toBe("flowchart TD\n  A[Start]\n  B[End]\n  C[Untitled step]\n  A --> B");
    expect(stored().layout!.C.x).toBeCloseTo(a.x + 400 - 75, 0);
    expect($('[data-step="C"]')).not.toBeNull();

    const instruction = $<HTMLTextAreaElement>('[data-step="C"] textarea')!;
    setValue(instruction, "Summarise the notes");
    act(() => void instruction.dispatchEvent(new FocusEvent("focusout", { bubbles: true })));
    expect(stored().content).toEqual({ C: "Summarise the notes" });

    act(() => void svg.focus());
    act(() => void svg.dispatchEvent(new KeyboardEvent("keydown", { key: "Delete", bubbles: true })));
    expect(stored().diagram).toBe("flowchart TD\n  A[Start]\n  B[End]\n  A --> B");
    expect(stored().content).toBeUndefined();
    expect(stored().layout!.C).toBeUndefined();
  });

  it("offers accepted members and AI profiles as a step's executor, never a suggested member", async () => {
    const undo = provideHubProfiles(() => [{ id: "p-claude", name: "Claude CLI" }]);
    try {
      const kim = addMember(ROOT, "Kim", "writer")!;
      addProposedMembers(ROOT, [{ name: "Lee", role: "researcher" }]);
      addWorkflow(ROOT, { name: "Flow", diagram: "flowchart TD\n  A[Start]" });
      await view.render(<WorkflowsSection root={ROOT} isDesktop={false} />);
      const a = centreOf("A");
      pointer($('[data-node="A"]')!, "pointerdown", client(a.x, a.y));
      pointer($("svg.orv-wf__canvas")!, "pointerup", client(a.x, a.y));
      const executor = $<HTMLSelectElement>('[data-step="A"] select[aria-label="Executor"]')!;
      const options = [...executor.options].map((o) => [o.value, o.textContent]);
      expect(options.some(([, text]) => text === "Kim")).toBe(true);
      expect(options.some(([, text]) => text?.includes("Lee"))).toBe(false);
      expect(options.map(([v]) => v)).toContain("provider:p-claude");
      setValue(executor, `agent:${kim.id}`);
      expect(stored().executors).toEqual({ A: { kind: "agent", agentId: kim.id } });
      setValue(executor, "");
      expect(stored().executors).toBeUndefined();
    } finally {
      act(() => undo());
    }
  });
});
