import { act, type ReactNode } from "react";
import { describe, expect, it, vi } from "vitest";

import { reactRoot } from "@/components/testing";

import { IconButton } from "./IconButton";

const view = reactRoot();

async function render(node: ReactNode) {
  await view.render(node);
  return view.host.querySelector("button")!;
}
const click = (el: Element) => act(() => void el.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true })));

describe("icon button", () => {
  it.each([
    ["the label alone", { label: "Refresh" }, "Refresh", "Refresh"],
    ["a hover text of its own", { label: "Refresh the file lists", title: "Refresh" }, "Refresh the file lists", "Refresh"],
  ])("is named by %s", async (_case, props, ariaLabel, title) => {
    const button = await render(<IconButton className="x" onClick={() => {}} {...props} />);
    expect(button.getAttribute("aria-label")).toBe(ariaLabel);
    expect(button.title).toBe(title);
    expect(button.className).toBe("x");
    expect(button.textContent).toBe("");
  });

  it("does not submit the form it stands in", async () => {
    const submit = vi.fn((e: Event) => e.preventDefault());
    view.host.addEventListener("submit", submit);
    const onClick = vi.fn();
    const button = await render(
      <form>
        <IconButton label="Add" className="x" onClick={onClick} />
      </form>,
    );
    await click(button);
    expect(onClick).toHaveBeenCalledOnce();
    expect(submit).not.toHaveBeenCalled();
  });

  it.each([
    ["reaches the item under it by default", undefined, 1],
    ["stays with the button when told to", true, 0],
  ])("a click %s", async (_case, stopPropagation, itemClicks) => {
    const onItem = vi.fn();
    const onClick = vi.fn();
    await render(
      <div onClick={onItem}>
        <IconButton label="Remove" className="x" stopPropagation={stopPropagation} onClick={onClick} />
      </div>,
    );
    await click(view.host.querySelector("button")!);
    expect(onClick).toHaveBeenCalledOnce();
    expect(onItem).toHaveBeenCalledTimes(itemClicks);
  });

  it("takes no click while disabled", async () => {
    const onClick = vi.fn();
    const button = await render(<IconButton label="Refresh" className="x" disabled onClick={onClick} />);
    await click(button);
    expect(button.disabled).toBe(true);
    expect(onClick).not.toHaveBeenCalled();
  });
});
