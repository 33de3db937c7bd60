import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";

import { Properties } from "./Properties";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;

afterEach(() => {
  act(() => root?.unmount());
  root = null;
  document.body.innerHTML = "";
});

function mount(extra: Record<string, unknown>) {
  const onChange = vi.fn();
  const host = document.createElement("div");
  document.body.append(host);
  root = createRoot(document.createElement("div"));
  act(() => root!.render(<Properties host={host} extra={extra} onChange={onChange} />));
  return { host, onChange };
}

/** Types into a field as the browser reports it to React. */
function type(input: HTMLInputElement, text: string) {
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
  act(() => {
    setValue.call(input, text);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

describe("the properties block", () => {
  it("refuses a key the note cannot store beside its row, and writes nothing for it", () => {
    const { host, onChange } = mount({ tags: "a" });
    const key = host.querySelector<HTMLInputElement>(".orv-props__key")!;
    type(key, "tags: more");
    expect(key.value).toBe("tags: more");
    expect(key.getAttribute("aria-invalid")).toBe("true");
    expect(host.querySelector('[role="alert"]')?.textContent).toBe(
      "A property name can't contain a colon (:) or start with a dash and a space (- ).",
    );
    expect(onChange).not.toHaveBeenCalled();

    type(key, "topic");
    expect(host.querySelector('[role="alert"]')).toBeNull();
    expect(onChange).toHaveBeenLastCalledWith({ topic: "a" });
  });
});
